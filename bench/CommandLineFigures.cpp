// The command line's figures, against the real deck and store on a session bus of the benchmark's own:
// texts added with `varnok add` (one process each, as a script's loop does) and with the bus call alone,
// then `varnok list -n 20 --json` and `varnok search` on a 100,000-clip deck.
//
//   varnok-bench-command-line [ADDS]     ADDS `varnok add` runs (10,000 unless told)
//
// The clients are the varnok program beside this one; the 100,000 clips are made by varnok-bench-store.
#include "capture/ImagePayloadBuilder.h"
#include "capture/TextPayloadBuilder.h"
#include "deck/DeckCacheManager.h"
#include "fake/FakeInput.h"
#include "fake/FakePasteboard.h"
#include "fake/FakeServices.h"
#include "fake/FakeWorkspace.h"
#include "paste/AutoPaster.h"
#include "service/ClipService.h"
#include "settings/AppSettings.h"
#include "settings/UserDefaults.h"
#include "statistics/AppStatisticsManager.h"
#include "storage/MediaStorageService.h"
#include "storage/StoreContainer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Shared by the measuring functions below; each line ends with Qt::endl, so a figure appears as
// soon as it is measured.
QTextStream out(stdout);

// The application's parts that answer on the bus, over the store in `folder`.
struct Service {
    Service(const QString& folder, const QString& busAddress)
        : defaults(folder + QStringLiteral("/varnok.conf"))
        , settings(defaults, loginItems, trust)
        , statistics(defaults)
        , media(folder)
        , deck(media, settings, statistics)
        , container(folder)
        , text(deck, media)
        , images(deck, media)
        , paster(pasteboard, workspace, keys, media, statistics)
        , service(ClipService::Parts{deck, history, text, images, paster, workspace}, ClipService::Actions{})
    {
        // The store is set up before the deck is given it, and the name is taken on the bus only
        // after that, so no call reaches a deck without its store.
        container.setup();
        deck.configure(container.store(), &history);
        // The connection is held by pointer so the destructor can drop this object before closing
        // the named connection.
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(busAddress, connectionName));
        if (!service.registerOn(*bus)) {
            qFatal("the service could not take its name on the benchmark's bus");
        }
    }
    // The connection name is fixed, so only one Service may live at a time: measureAdding's is
    // destroyed when it returns, before measureListing makes its own.
    ~Service()
    {
        bus.reset();
        QDBusConnection::disconnectFromBus(connectionName);
    }
    static inline const QString connectionName = QStringLiteral("bench-service");

    UserDefaults defaults;
    FakeLoginItemService loginItems;
    FakeAccessibilityTrust trust;
    AppSettings settings;
    AppStatisticsManager statistics;
    MediaStorageService media;
    HistoryReader history;
    DeckCacheManager deck;
    StoreContainer container;
    TextPayloadBuilder text;
    ImagePayloadBuilder images;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    FakeKeySynthesizer keys;
    AutoPaster paster;
    ClipService service;
    std::unique_ptr<QDBusConnection> bus;
};

// Runs `work` on a thread of its own while this one answers the bus.
void whileServing(const std::function<void()>& work)
{
    // The service answers on this thread's connection, so this thread runs an event loop while
    // `work` runs elsewhere; a client run here would wait for an answer this thread could not
    // give.
    QEventLoop loop;
    QThread* thread = QThread::create(work);
    // `finished` comes from the worker thread and is queued to this loop; wait() then makes sure
    // the thread has fully ended before it is deleted.
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    thread->wait();
    delete thread;
}

// Takes the list by value so the caller's order is kept; with an even count it picks the upper
// middle, e.g. index 15 of 30 runs, and an empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

struct Client {
    QString program;
    QProcessEnvironment environment;

    // Runs `varnok ARGUMENTS` to its end: its time in ms.
    double run(const QStringList& arguments, QByteArray* output = nullptr) const
    {
        // The time covers starting the process as well as its work, and waitForFinished(-1) never
        // times out; any nonzero exit ends the whole benchmark with the client's error output.
        QProcess process;
        process.setProcessEnvironment(environment);
        QElapsedTimer timer;
        timer.start();
        process.start(program, arguments);
        process.waitForFinished(-1);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (process.exitCode() != 0) {
            qFatal("varnok %s ended with %d: %s", qPrintable(arguments.join(u' ')), process.exitCode(),
                   process.readAllStandardError().constData());
        }
        if (output) {
            *output = process.readAllStandardOutput();
        }
        return ms;
    }
};

// A fresh store in a temporary folder; `seconds` covers the client runs alone, `stored` also
// covers the store's background writes. For example, 10,000 adds in 50 s print 200 clips/s and 5
// ms a run.
void measureAdding(const QString& busAddress, const Client& client, int adds)
{
    QTemporaryDir folder;
    Service service(folder.path(), busAddress);
    QElapsedTimer timer;
    timer.start();
    whileServing([&] {
        for (int i = 0; i < adds; ++i) {
            client.run({QStringLiteral("add"), QStringLiteral("clip number %1 from a script").arg(i)});
        }
    });
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    service.container.store()->waitForBackgroundWork();
    const double stored = double(timer.nsecsElapsed()) / 1e9;
    out << adds << " x `varnok add TEXT`: " << seconds << " s, " << adds / seconds << " clips/s ("
        << seconds * 1000 / adds << " ms a run); all in the store after " << stored << " s; deck "
        << service.deck.items().size() << " clips" << Qt::endl;

    // The bus call alone, from one connection, as a program that speaks D-Bus itself does.
    const int calls = 10'000;
    // The same service keeps running, so the deck count printed after this phase also holds the
    // clips added by the first.
    timer.restart();
    whileServing([&] {
        // The caller opens its own connection inside the worker thread, under a name apart from
        // the service's, and closes it there before the thread ends.
        QDBusConnection caller = QDBusConnection::connectToBus(busAddress, QStringLiteral("bench-caller"));
        for (int i = 0; i < calls; ++i) {
            QDBusMessage call =
                QDBusMessage::createMethodCall(ClipService::serviceName, ClipService::objectPath,
                                               ClipService::interfaceName, QStringLiteral("AddText"));
            call << QStringLiteral("clip number %1 over the bus").arg(i);
            // Each call blocks until its reply comes, so the figure is calls made one after
            // another; an error reply ends the benchmark.
            if (caller.call(call).type() == QDBusMessage::ErrorMessage) {
                qFatal("AddText failed");
            }
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("bench-caller"));
    });
    const double callSeconds = double(timer.nsecsElapsed()) / 1e9;
    service.container.store()->waitForBackgroundWork();
    out << calls << " x AddText over the bus: " << callSeconds << " s, " << calls / callSeconds
        << " clips/s; all in the store after " << double(timer.nsecsElapsed()) / 1e9 << " s; deck "
        << service.deck.items().size() << " clips" << Qt::endl;
}

// The 100,000 clips are written into the folder by the sibling program before the Service opens
// that folder, so the deck loads them at construction.
void measureListing(const QString& busAddress, const Client& client)
{
    QTemporaryDir folder;
    out << "generating 100,000 clips ..." << Qt::endl;
    QProcess generate;
    generate.start(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("varnok-bench-store")),
        {QStringLiteral("generate"), folder.path()});
    generate.waitForFinished(-1);
    Service service(folder.path(), busAddress);
    out << "deck: " << service.deck.items().size() << " clips" << Qt::endl;

    // Each label gets 30 client runs; `output` keeps only the last run's output, whose size is
    // printed.
    const auto timeRuns = [&](const char* what, const QStringList& arguments) {
        QList<double> runs;
        QByteArray output;
        whileServing([&] {
            for (int i = 0; i < 30; ++i) {
                runs.append(client.run(arguments, &output));
            }
        });
        out << what << " (median of 30): " << median(runs) << " ms, " << output.size() << " bytes of output"
            << Qt::endl;
    };
    timeRuns("`varnok list -n 20 --json`",
             {QStringLiteral("list"), QStringLiteral("-n"), QStringLiteral("20"), QStringLiteral("--json")});
    timeRuns("`varnok list -n 1000 --json`", {QStringLiteral("list"), QStringLiteral("-n"),
                                              QStringLiteral("1000"), QStringLiteral("--json")});
    timeRuns("`varnok search qzx --json` (no match: the whole deck read)",
             {QStringLiteral("search"), QStringLiteral("qzx"), QStringLiteral("--json")});
    // An empty search text, so the kind filter and the count alone decide what is listed.
    timeRuns("`varnok search \"\" --kind link -n 20 --json`",
             {QStringLiteral("search"), QString(), QStringLiteral("--kind"), QStringLiteral("link"),
              QStringLiteral("-n"), QStringLiteral("20"), QStringLiteral("--json")});
    // A run that needs no bus call, as a baseline for what process start-up alone costs.
    timeRuns("`varnok --version` (the process alone)", {QStringLiteral("--version")});

    // The calls alone, from a connection that stays open.
    const auto timeCalls = [&](const char* what, const QString& method, const QVariantList& arguments) {
        QList<double> runs;
        whileServing([&] {
            QDBusConnection caller =
                QDBusConnection::connectToBus(busAddress, QStringLiteral("bench-caller"));
            for (int i = 0; i < 30; ++i) {
                QDBusMessage call = QDBusMessage::createMethodCall(
                    ClipService::serviceName, ClipService::objectPath, ClipService::interfaceName, method);
                call.setArguments(arguments);
                // The timer surrounds only the call, so opening the connection is not counted,
                // unlike the client runs above.
                QElapsedTimer timer;
                timer.start();
                caller.call(call);
                runs.append(double(timer.nsecsElapsed()) / 1e6);
            }
            QDBusConnection::disconnectFromBus(QStringLiteral("bench-caller"));
        });
        out << what << " over the bus alone (median of 30): " << median(runs) << " ms" << Qt::endl;
    };
    timeCalls("List(20)", QStringLiteral("List"), {20});
    timeCalls("Search(\"qzx\")", QStringLiteral("Search"), {QStringLiteral("qzx"), QString(), false, 20});
}

} // namespace

int main(int argc, char** argv)
{
    // An offscreen platform unless one is set, so the benchmark runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    // argv[1] that is not a number reads as 0, which skips the adding phase below.
    const int adds = argc >= 2 ? QByteArray(argv[1]).toInt() : 10'000;

    // A session bus of our own.
    QTemporaryDir runtime;
    // The daemon's socket lives in a temporary folder, so this bus is apart from the user's
    // session bus.
    const QString address = QStringLiteral("unix:path=%1/bus").arg(runtime.path());
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                  QStringLiteral("--address=") + address});
    // Waits for the socket file at most 100 × 50 ms = 5 s, then goes on whether or not it
    // appeared.
    for (int i = 0; i < 100 && !QFile::exists(runtime.filePath(QStringLiteral("bus"))); ++i) {
        QThread::msleep(50);
    }
    Client client{QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("varnok")),
                  QProcessEnvironment::systemEnvironment()};
    // Each client run reads this variable, so `varnok` talks to the benchmark's bus rather than
    // the user's.
    client.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);

    if (adds > 0) {
        measureAdding(address, client, adds);
    }
    measureListing(address, client);
    // The daemon is stopped only after both measurements, since every Service and client in them
    // depends on it.
    daemon.terminate();
    daemon.waitForFinished();
    return 0;
}
