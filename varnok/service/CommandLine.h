#pragma once

#include "model/DeckItemKind.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks of this start: run the application, or answer at once without a display.
struct CommandLine {
    enum class Action {
        run,     // start varnok (or hand over to the running one)
        version, // print the version and end
        help,    // print the usage and end
        invalid, // print `error` and the hint to --help, end with status 1
        client,  // ask the running varnok to do `command`
    };
    Action action = Action::run;
    bool verbose = false;
    QString error;

    // For `client`: the command, its operands, and its options.
    QString command;
    QStringList operands;
    int count = 10; // list and search: -n
    bool json = false;
    // add: what the operand is (a text, or - for standard input; a file's path; a picture's path or -).
    enum class AddSource { text, file, image };
    AddSource addSource = AddSource::text;
    // search: the kind of clip (as `--kind` named it) and whether only pinned clips count.
    QString kind;
    bool pinnedOnly = false;

    // `arguments` without the program's name.
    static CommandLine parse(const QStringList& arguments);
    static QString versionText();
    static QString usageText();
    // The commands a running varnok answers.
    static const QStringList commands;
    // The kinds `search --kind` takes, as people name them ("link", "colour"; the stored names pass too).
    static const QStringList kindNames;
    static std::optional<DeckItemKind> kindNamed(const QString& name);
};
