/*
 * Turns the program's arguments into a CommandLine. parse walks them left to right, skips the
 * options Qt reads for itself, and answers --version and --help at once. It hands everything after
 * the first command word to parseCommand, which checks the operands and options against that
 * command. Errors never throw: they set the action to invalid and put the message to print in
 * error. versionText and usageText only build the printed strings, and kindNamed and kindNames
 * translate the names that search --kind takes.
 */
#include "CommandLine.h"

#include "BuildInfo.h"

#include "model/DeckItemKind.h"

namespace {
// Options Qt itself reads (a session manager restarting varnok passes -session), with and without a value.
const QStringList qtOptionsWithValue{
    QStringLiteral("platform"),      QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"), QStringLiteral("plugin"),
    QStringLiteral("session"),       QStringLiteral("display"),
    QStringLiteral("name"),          QStringLiteral("title"),
    QStringLiteral("geometry"),      QStringLiteral("style"),
    QStringLiteral("stylesheet"),    QStringLiteral("qwindowgeometry"),
    QStringLiteral("qwindowtitle"),  QStringLiteral("qwindowicon"),
};
// Flags take no value, so parse skips only the flag itself. Any name in either list is dropped
// before parse looks for the command word.
const QStringList qtFlags{QStringLiteral("reverse"), QStringLiteral("nograb"), QStringLiteral("dograb"),
                          QStringLiteral("sync"), QStringLiteral("widgetcount")};

// The name of a Qt option (`-style`, `--style`, `-style=fusion`), or nothing.
QString qtOptionName(const QString& argument)
{
    // Only arguments beginning with a dash can be Qt options. Commands and operands return the
    // empty string, which parse reads as "not Qt's".
    if (!argument.startsWith(u'-')) {
        return {};
    }
    // One or two leading dashes are stripped, then everything from the first '=' on, so
    // "--style=fusion" becomes "style". A lone "-" leaves an empty name, which matches nothing.
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    name = name.left(name.indexOf(u'=') < 0 ? name.size() : name.indexOf(u'='));
    // Any name starting with qmljsdebugger counts, whatever follows it. It is not in
    // qtOptionsWithValue, so parse never skips the argument after it.
    return qtOptionsWithValue.contains(name) || qtFlags.contains(name) ||
                   name.startsWith(QLatin1String("qmljsdebugger"))
               ? name
               : QString();
}
} // namespace

// parse matches these exactly and case-sensitively. The first argument found here switches the
// start to client mode, and every later argument goes to parseCommand.
const QStringList CommandLine::commands{
    QStringLiteral("toggle"),   QStringLiteral("show"),   QStringLiteral("hide"),  QStringLiteral("add"),
    QStringLiteral("list"),     QStringLiteral("copy"),   QStringLiteral("paste"), QStringLiteral("pin"),
    QStringLiteral("unpin"),    QStringLiteral("delete"), QStringLiteral("clear"), QStringLiteral("quit"),
    QStringLiteral("settings"), QStringLiteral("search"),
};

namespace {
// The commands that name one clip.
const QStringList clipCommands{QStringLiteral("copy"), QStringLiteral("paste"), QStringLiteral("pin"),
                               QStringLiteral("unpin"), QStringLiteral("delete")};
} // namespace

// The two spoken names link and colour are matched in any case. Every other name is passed to
// DeckItemKinds::fromRawValue in lower case, and an empty result makes search --kind reject it.
std::optional<DeckItemKind> CommandLine::kindNamed(const QString& name)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("link")) {
        return DeckItemKind::url;
    }
    if (lower == QLatin1String("colour")) {
        return DeckItemKind::color;
    }
    return DeckItemKinds::fromRawValue(lower);
}

// This list only feeds the --kind error message. kindNamed, not this list, decides which names are
// accepted.
const QStringList CommandLine::kindNames{QStringLiteral("text"),  QStringLiteral("code"),
                                         QStringLiteral("link"),  QStringLiteral("colour"),
                                         QStringLiteral("image"), QStringLiteral("file")};

namespace {
// The rest of the line after a command: its operands and options, checked for what the command takes.
CommandLine parseCommand(CommandLine line, const QStringList& rest)
{
    // line is this function's own copy. fail marks it invalid, stores the message and returns it,
    // and every check below returns through fail at the first problem.
    const auto fail = [&line](const QString& error) {
        line.action = CommandLine::Action::invalid;
        line.error = error;
        return line;
    };
    // Each option is recognised only for the commands these flags allow. Given to another command,
    // the same word falls to the dash branch below, so "list --kind text" fails with "list does
    // not take --kind".
    const bool lists = line.command == QLatin1String("list") || line.command == QLatin1String("search");
    const bool adds = line.command == QLatin1String("add");
    const bool searches = line.command == QLatin1String("search");
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QString& argument = rest[i];
        if (argument == QLatin1String("--json") && lists) {
            line.json = true;
        } else if ((argument == QLatin1String("-n") || argument == QLatin1String("--count")) && lists) {
            bool ok = false;
            // The value is the next argument. When there is none, or it is not an integer such as
            // "5x", ok stays false. "list -n 0" parses as a number but fails the at-least-1 rule.
            const int count = i + 1 < rest.size() ? rest[i + 1].toInt(&ok) : 0;
            if (!ok || count < 1) {
                return fail(QStringLiteral("%1 -n takes a whole number of at least 1").arg(line.command));
            }
            line.count = count;
            // Skips the value just read, so "-n 5" is consumed as one option.
            ++i;
        } else if (argument == QLatin1String("--kind") && searches) {
            // The kind must be present and known to kindNamed. It is stored as written (for
            // example "Link"), not as the resolved kind.
            if (i + 1 >= rest.size() || !CommandLine::kindNamed(rest[i + 1])) {
                return fail(
                    QStringLiteral("search --kind takes one of: %1").arg(CommandLine::kindNames.join(u' ')));
            }
            line.kind = rest[++i];
        } else if (argument == QLatin1String("--pinned") && searches) {
            line.pinnedOnly = true;
        } else if ((argument == QLatin1String("--file") || argument == QLatin1String("--image")) && adds &&
                   line.addSource == CommandLine::AddSource::text) {
            // Only the first of --file and --image is taken. Once addSource is no longer text, a
            // second one fails the condition above and is rejected as an unknown option, as in
            // "add --file --image x".
            line.addSource = argument == QLatin1String("--file") ? CommandLine::AddSource::file
                                                                 : CommandLine::AddSource::image;
        } else if (argument == QLatin1String("--verbose")) {
            // --verbose is accepted after any command as well as before it in parse.
            line.verbose = true;
        } else if (argument == QLatin1String("--")) {
            // Everything after "--" is an operand even when it starts with a dash, so "add --
            // --draft" adds the text "--draft".
            line.operands.append(rest.mid(i + 1));
            break;
        } else if (argument.startsWith(u'-') && argument != QLatin1String("-")) {
            // A lone "-" is not an option. It falls to the operand branch as the standard-input
            // marker.
            return fail(QStringLiteral("%1 does not take %2").arg(line.command, argument));
        } else {
            line.operands.append(argument);
        }
    }
    // Operand counts are checked only after all options are read, so options may come before or
    // after the operand: "search foo --pinned" and "search --pinned foo" give the same result.
    if (adds) {
        // A file source rejects "-" and an empty path. An image source, checked next, accepts "-".
        if (line.addSource == CommandLine::AddSource::file &&
            (line.operands.size() != 1 || line.operands.first().isEmpty() ||
             line.operands.first() == QLatin1String("-"))) {
            return fail(QStringLiteral("add --file takes the path of one file or folder"));
        }
        if (line.addSource == CommandLine::AddSource::image &&
            (line.operands.size() != 1 || line.operands.first().isEmpty())) {
            return fail(QStringLiteral("add --image takes the path of one picture, or - to read it from "
                                       "standard input"));
        }
        // For plain text only the count is checked; an empty string passes as the one operand.
        if (line.operands.size() != 1) {
            return fail(QStringLiteral("add takes one text, or - to read it from standard input"));
        }
    } else if (searches) {
        if (line.operands.size() != 1) {
            return fail(QStringLiteral("search takes one text (\"\" for any)"));
        }
    } else if (clipCommands.contains(line.command)) {
        if (line.operands.size() != 1) {
            return fail(QStringLiteral("%1 takes one clip: its position (1 is the newest) or its id")
                            .arg(line.command));
        }
    } else if (line.command == QLatin1String("settings")) {
        if (line.operands.size() > 1) {
            return fail(QStringLiteral("settings takes at most one tab"));
        }
    } else if (!line.operands.isEmpty()) {
        return fail(QStringLiteral("%1 takes no operand").arg(line.command));
    }
    return line;
}
} // namespace

CommandLine CommandLine::parse(const QStringList& arguments)
{
    // An empty argument list keeps the default action, run.
    CommandLine line;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Qt options are skipped anywhere before the command word. A value-taking one also
        // consumes the next argument, so in "-style list" the word "list" is taken as the style
        // and no command is seen.
        if (const QString qt = qtOptionName(argument); !qt.isEmpty()) {
            if (qtOptionsWithValue.contains(qt) && !argument.contains(u'=')) {
                ++i; // its value
            }
            continue;
        }
        // --version and --help win only when met before any command. "--help list" prints help,
        // while "list --help" reaches parseCommand and fails as an option list does not take.
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            line.action = Action::version;
            return line;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.action = Action::help;
            return line;
        }
        // A --verbose before the command stays on line and is carried into parseCommand with it.
        if (argument == QLatin1String("--verbose")) {
            line.verbose = true;
            continue;
        }
        if (commands.contains(argument)) {
            line.action = Action::client;
            line.command = argument;
            // parseCommand receives only the arguments after the command word. Qt options there
            // are not filtered out and fail as unknown options.
            return parseCommand(line, arguments.mid(i + 1));
        }
        // The first argument that is neither Qt's, an option above, nor a command ends the parse.
        // One with a leading dash, including a lone "-", is reported as an option; anything else
        // is reported as a command.
        line.action = Action::invalid;
        line.error = argument.startsWith(u'-') ? QStringLiteral("unknown option %1").arg(argument)
                                               : QStringLiteral("unknown command %1").arg(argument);
        return line;
    }
    return line;
}

QString CommandLine::versionText()
{
    // Prints as "varnok VERSION (build N)", with the version read from BuildInfo as Latin-1 text.
    return QStringLiteral("varnok %1 (build %2)")
        .arg(QString::fromLatin1(BuildInfo::version))
        .arg(BuildInfo::buildNumber);
}

QString CommandLine::usageText()
{
    // This is text only. parse and parseCommand enforce the commands, options and limits it
    // describes, so a change to either needs the matching change here.
    return QStringLiteral(
        "Usage: varnok [--verbose]\n"
        "       varnok COMMAND\n"
        "       varnok --version | --help\n"
        "\n"
        "A clipboard manager: every copy becomes a clip; the shortcut (Shift+Super+V unless you\n"
        "chose another) opens the drawer of clips. Started again, varnok opens the settings\n"
        "window of the running one.\n"
        "\n"
        "Commands, answered by the running varnok:\n"
        "  toggle                  show the drawer, or hide it when it is shown\n"
        "  show | hide             show or hide the drawer\n"
        "  add TEXT | add -        add a text (- reads standard input) as if it were copied\n"
        "  add --file PATH         add a file or folder as if it were copied in a file manager\n"
        "  add --image PATH | -    add a picture (PNG, JPEG, and what else Qt reads)\n"
        "  list [-n N] [--json]    the newest N clips (10 unless told), JSON for scripts\n"
        "  search TEXT [--kind K] [--pinned] [-n N] [--json]\n"
        "                          the newest N clips that contain TEXT (\"\" for any), of one kind\n"
        "                          (text, code, link, colour, image, file), or pinned only\n"
        "  copy N                  put clip N on the clipboard (N: 1 is the newest, or an id)\n"
        "  paste N                 paste clip N into the application in front\n"
        "  pin N | unpin N         pin or unpin clip N\n"
        "  delete N                delete clip N\n"
        "  clear                   delete every clip that is not pinned\n"
        "  settings [TAB]          open the settings window, on a tab (general, updates, privacy,\n"
        "                          ignore-applications, shortcuts, statistics)\n"
        "  quit                    end the running varnok\n"
        "\n"
        "Exit status: 0 done, 1 bad arguments, 2 varnok is not running (or cannot be reached),\n"
        "             3 no such clip.\n"
        "\n"
        "Options:\n"
        "  --verbose   log what happens to every copy, paste, link preview and update\n"
        "              (never what a clip contains) on standard error\n"
        "  --version   print the version and exit\n"
        "  --help      print this text and exit\n");
}
