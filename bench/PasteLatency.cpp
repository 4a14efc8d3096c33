// Time from pasteItem() to the text arriving in another application's entry, on the real X11 backend.
// Run inside an X session with a window manager:
//   tests/integration/run-in-xsession build/bin/varnok-bench-paste [rounds]
#include "core/NotificationCenter.h"
#include "model/DeckItem.h"
#include "model/PayloadReader.h"
#include "paste/AutoPaster.h"
#include "platform/x11/X11KeySynthesizer.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Workspace.h"
#include "settings/UserDefaults.h"
#include "statistics/AppStatisticsManager.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <cstdio>

namespace {
// Answers every load with nothing: the clips pasted below carry their text in rawText, so the
// paster has no payload file to read.
struct NoPayloads : PayloadReader {
    std::optional<QString> loadTextPayload(const QString&) const override { return std::nullopt; }
    std::optional<QByteArray> loadFile(const QString&) const override { return std::nullopt; }
};
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // At least one round: an argument that is not a number, or is zero or negative, makes atoi
    // give 1 or less, which is raised to 1. Without an argument the run has 20 rounds.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("bench.conf")));
    AppStatisticsManager statistics(defaults);
    X11Pasteboard pasteboard;
    X11Workspace workspace;
    X11KeySynthesizer keys;
    NoPayloads payloads;
    AutoPaster paster(pasteboard, workspace, keys, payloads, statistics);

    QProcess entry;
    // The entry program is looked for in this binary's own folder. It echoes each text it receives
    // on its standard output, one line per text.
    entry.start(QCoreApplication::applicationDirPath() + QStringLiteral("/varnok-bench-entry"), {});
    const auto isFront = [&](qint64 pid) {
        const auto front = workspace.frontmostApplication();
        return front && front->processIdentifier == pid;
    };
    // The entry must be frontmost before its descriptor is taken as the paste target below. If it
    // has not taken the focus within 15 s, the run stops with exit code 1.
    if (!entry.waitForStarted() || !QTest::qWaitFor([&] { return isFront(entry.processId()); }, 15000)) {
        std::fprintf(stderr, "the entry did not take the focus\n");
        return 1;
    }
    const RunningApplication target = *workspace.frontmostApplication();
    QWindow own;
    own.resize(300, 200);

    QList<double> times;
    for (int i = 0; i < rounds; ++i) {
        // Each round first brings this process to the front, so every paste starts with the target
        // behind another window.
        own.show();
        own.requestActivate();
        if (!QTest::qWaitFor([&] { return isFront(QCoreApplication::applicationPid()); }, 5000)) {
            std::fprintf(stderr, "could not take the focus back\n");
            return 1;
        }
        const QString text = QStringLiteral("paste-%1").arg(i);
        QByteArray received;
        QElapsedTimer timer;
        timer.start();
        paster.pasteItem(
            DeckItem(DeckItem::Attributes{.kind = DeckItemKind::text, .previewText = text, .rawText = text}),
            false, target);
        const bool arrived = QTest::qWaitFor(
            [&] {
                // Output is collected across polls because one line may arrive in pieces. The
                // match includes the newline, so "paste-1" cannot match the start of "paste-10".
                received += entry.readAllStandardOutput();
                return received.contains(text.toUtf8() + '\n');
            },
            5000);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!arrived) {
            std::fprintf(stderr, "round %d: nothing arrived\n", i);
            return 1;
        }
        times.append(ms);
        // The next round waits for pasteGuard's count, taken as milliseconds, so consecutive
        // pastes are at least that far apart.
        QTest::qWait(int(AutoPaster::pasteGuard.count()));
    }
    entry.kill();
    entry.waitForFinished();
    std::sort(times.begin(), times.end());
    // After sorting, index size/2 is the median and first and last are the fastest and slowest.
    // For an even count it is the upper middle: 20 rounds give index 10.
    std::printf("paste latency over %d rounds: median %.1f ms, min %.1f ms, max %.1f ms\n", rounds,
                times.at(times.size() / 2), times.first(), times.last());
    return 0;
}
