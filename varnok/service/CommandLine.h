#pragma once

#include <QString>
#include <QStringList>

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
    int count = 10; // list -n
    bool json = false;

    // `arguments` without the program's name.
    static CommandLine parse(const QStringList& arguments);
    static QString versionText();
    static QString usageText();
    // The commands a running varnok answers.
    static const QStringList commands;
};
