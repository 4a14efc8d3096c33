/*
 * Table-driven test of CommandLine::parse: each row gives the arguments after the program name,
 * the expected action and verbose flag, and the exact error text.
 */
#include "service/CommandLine.h"

#include <QtTest>

class tst_CommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows cover plain run, help and version, Qt's own options passing through, client commands
    // with their operands and options, and the error for each kind of misuse. In every row an
    // error comes only with the invalid action, and any other action has an empty error.
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<QString>("error");
        using A = CommandLine::Action;
        QTest::newRow("nothing: run") << QStringList{} << int(A::run) << false << QString();
        QTest::newRow("verbose") << QStringList{"--verbose"} << int(A::run) << true << QString();
        QTest::newRow("version") << QStringList{"--version"} << int(A::version) << false << QString();
        // --version decides the action even though --bogus after it would otherwise be an unknown
        // option.
        QTest::newRow("version wins over what follows")
            << QStringList{"--version", "--bogus"} << int(A::version) << false << QString();
        QTest::newRow("help") << QStringList{"-h"} << int(A::help) << false << QString();
        // Options Qt's application handles, including those that take a value such as -platform
        // and -session, count neither as unknown nor as a command.
        QTest::newRow("Qt's own options pass")
            << QStringList{"-platform", "offscreen", "--style=fusion", "-session", "1a2b", "-reverse"}
            << int(A::run) << false << QString();
        QTest::newRow("unknown option")
            << QStringList{"--frobnicate"} << int(A::invalid) << false << "unknown option --frobnicate";
        QTest::newRow("a command") << QStringList{"toggle"} << int(A::client) << false << QString();
        QTest::newRow("add a text") << QStringList{"add", "two words"} << int(A::client) << false
                                    << QString();
        // add needs one text operand, and the error also offers - for standard input.
        QTest::newRow("add without a text") << QStringList{"add"} << int(A::invalid) << false
                                            << "add takes one text, or - to read it from standard input";
        QTest::newRow("add a file") << QStringList{"add", "--file", "notes.txt"} << int(A::client) << false
                                    << QString();
        // --file refuses - as its path, while --image below accepts it.
        QTest::newRow("add a file from standard input")
            << QStringList{"add", "--file", "-"} << int(A::invalid) << false
            << "add --file takes the path of one file or folder";
        QTest::newRow("add a picture from standard input")
            << QStringList{"add", "--image", "-"} << int(A::client) << false << QString();
        // With --file given, --image is refused by name rather than read as --file's path.
        QTest::newRow("add both a file and a picture")
            << QStringList{"add", "--file", "--image", "a.png"} << int(A::invalid) << false
            << "add does not take --image";
        // After --, an argument that looks like an option is taken as the text.
        QTest::newRow("a text that looks like an option, after --")
            << QStringList{"add", "--", "-n"} << int(A::client) << false << QString();
        // An empty search text is valid and, as the error below says, matches any clip.
        QTest::newRow("search by kind, pinned")
            << QStringList{"search", "", "--kind", "Link", "--pinned", "-n", "3"} << int(A::client) << false
            << QString();
        QTest::newRow("search for an unknown kind")
            << QStringList{"search", "x", "--kind", "poem"} << int(A::invalid) << false
            << "search --kind takes one of: text code link colour image file";
        QTest::newRow("search without a text") << QStringList{"search", "--pinned"} << int(A::invalid)
                                               << false << "search takes one text (\"\" for any)";
        QTest::newRow("list with a count")
            << QStringList{"list", "-n", "3", "--json"} << int(A::client) << false << QString();
        // -n with nothing after it is refused with the range of counts it accepts.
        QTest::newRow("list with no count") << QStringList{"list", "-n"} << int(A::invalid) << false
                                            << "list -n takes a whole number of at least 1";
        QTest::newRow("a clip by position")
            << QStringList{"pin", "2"} << int(A::client) << false << QString();
        QTest::newRow("a clip missing") << QStringList{"delete"} << int(A::invalid) << false
                                        << "delete takes one clip: its position (1 is the newest) or its id";
        QTest::newRow("settings on a tab")
            << QStringList{"settings", "ignore-applications"} << int(A::client) << false << QString();
        // A second tab operand is refused; one or none is accepted.
        QTest::newRow("settings on two tabs") << QStringList{"settings", "a", "b"} << int(A::invalid) << false
                                              << "settings takes at most one tab";
        // Each command accepts only its own options, so --json, which list takes, is refused for
        // toggle.
        QTest::newRow("an option the command does not take")
            << QStringList{"toggle", "--json"} << int(A::invalid) << false << "toggle does not take --json";
        QTest::newRow("an operand the command does not take")
            << QStringList{"quit", "now"} << int(A::invalid) << false << "quit takes no operand";
        // --verbose before the unknown command still takes effect, so verbose is true alongside
        // the error.
        QTest::newRow("unknown command")
            << QStringList{"--verbose", "dance"} << int(A::invalid) << true << "unknown command dance";
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(bool, verbose);
        QFETCH(QString, error);
        // A mismatch in any one of action, verbose or error fails the row.
        const CommandLine line = CommandLine::parse(arguments);
        QCOMPARE(int(line.action), action);
        QCOMPARE(line.verbose, verbose);
        QCOMPARE(line.error, error);
    }
};

QTEST_APPLESS_MAIN(tst_CommandLine)
#include "tst_CommandLine.moc"
