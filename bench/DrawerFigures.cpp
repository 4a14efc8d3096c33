// The drawer on a deck of 100,000 clips: the shortcut to the drawer's first frame, one keystroke in the
// search to the updated row on screen, the memory that showing the drawer adds, the main thread's time to
// open the card menu of a long text, and the frame times while the row scrolls, after the warm-up the
// application does at start-up. Needs an X session:
//   tests/integration/run-in-xsession build/bin/varnok-bench-drawer [--image-bomb]
// With --image-bomb, the deck also holds a picture clip without a thumbnail whose file is a 30000 x 30000
// PNG of zeros (2.6 MB on disk, 3.6 GB decoded), third from the front, and the cards show pictures.
#include "BenchDeck.h"
#include "ZeroPng.h"
#include "app/GraphicsChoice.h"
#include "deck/ThumbnailCache.h"
#include "drawer/DeckDrawerViewModel.h"
#include "drawer/DeckImageProvider.h"
#include "drawer/DeckPanel.h"
#include "drawer/TopControlBarViewModel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const char* kinds[] = {"text", "code", "url", "color"};

DeckItemPtr makeClip(int n, const QDateTime& at)
{
    const QString text = n % 4 == 3 ? QStringLiteral("#%1").arg(n % 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                    : QStringLiteral("clip number %1 with some words to search").arg(n);
    return benchClip(text, DeckItemKinds::fromRawValue(QString::fromLatin1(kinds[n % 4])).value(), at);
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Waits for the next frame the window puts on screen; the time it took, in milliseconds.
double untilNextFrame(QQuickWindow& window, const QElapsedTimer& since)
{
    bool swapped = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    QElapsedTimer limit;
    limit.start();
    while (!swapped && limit.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QObject::disconnect(connection);
    return since.nsecsElapsed() / 1e6;
}

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    QTextStream out(stdout);
    // The renderer the application would choose on this machine.
    GraphicsChoice::apply();
    out << "renderer: "
        << (GraphicsChoice::preferSoftware(QProcessEnvironment::systemEnvironment(),
                                           GraphicsChoice::renderDevices())
                ? "Qt Quick software"
                : "OpenGL")
        << Qt::endl;

    const bool imageBomb = application.arguments().contains(QStringLiteral("--image-bomb"));
    // Four kinds of clips, one every 20 seconds over the last 30 days.
    BenchDeck bench(imageBomb ? 1000 : 100'000, [start = QDateTime::currentDateTimeUtc().addDays(-30)](
                                                    int i) { return makeClip(i, start.addSecs(i * 20)); });
    DeckCacheManager& deck = bench.deck;
    if (imageBomb) {
        const QString payload = QStringLiteral("bomb_raw.png");
        QFile file(bench.media.fileURL(payload));
        file.open(QIODevice::WriteOnly);
        file.write(zeroPng(30000, 30000));
        file.close();
        auto bomb = std::make_shared<DeckItem>(DeckItem::Attributes{
            .id = QUuid::createUuid(),
            .contentHash = QStringLiteral("bomb"),
            .kind = DeckItemKind::image,
            .previewText = QStringLiteral("Screenshot / Image"),
            .payloadFilename = payload,
            .payloadSizeBytes = QFileInfo(bench.media.fileURL(payload)).size(),
            .metadataSubtitle = QStringLiteral("30000×30000"),
            .createdAt = QDateTime::currentDateTimeUtc().addSecs(-3600),
        });
        deck.upsertItem(bomb);
        for (int i = 0; i < 2; ++i) {
            deck.upsertItem(makeClip(200'000 + i, QDateTime::currentDateTimeUtc().addSecs(i - 10)));
        }
        out << "picture: 30000 x 30000 PNG of zeros, " << bomb->payloadSizeBytes() / 1e6 << " MB on disk"
            << Qt::endl;
    }

    // As the application does at start-up: the drawer's window and views are made once.
    DeckPanel panel(&bench.settings);
    ThumbnailCache thumbnails(bench.media);
    QObject::connect(&thumbnails, &ThumbnailCache::thumbnailRemade, &deck,
                     &DeckCacheManager::useRemadeThumbnail);
    panel.engine()->addImageProvider(QStringLiteral("varnok"), new DeckImageProvider(thumbnails, {}));
    QScreen* screen = QGuiApplication::primaryScreen();
    settle(300);
    qint64 before = residentKiB();
    {
        QElapsedTimer timer;
        timer.start();
        auto warmModel = std::make_unique<DeckDrawerViewModel>(deck, NotificationCenter::shared(),
                                                               DeckDrawerViewModel::Actions{});
        auto warmBar = std::make_unique<TopControlBarViewModel>(deck);
        panel.setBarModel(warmBar.get());
        panel.setViewModel(warmModel.get());
        panel.warmUp(screen);
        out << "warm-up at start-up: " << timer.nsecsElapsed() / 1e6 << " ms, "
            << (residentKiB() - before) / 1024.0 << " MiB" << Qt::endl;
        settle(300);
        before = residentKiB();
    }

    std::vector<double> shows;
    std::unique_ptr<DeckDrawerViewModel> model;
    std::unique_ptr<TopControlBarViewModel> bar;
    for (int round = 0; round < 12; ++round) {
        QElapsedTimer timer;
        timer.start();
        auto nextModel = std::make_unique<DeckDrawerViewModel>(deck, NotificationCenter::shared(),
                                                               DeckDrawerViewModel::Actions{});
        auto nextBar = std::make_unique<TopControlBarViewModel>(deck);
        panel.setBarModel(nextBar.get());
        panel.setViewModel(nextModel.get());
        model = std::move(nextModel);
        bar = std::move(nextBar);
        panel.showDrawer(screen);
        shows.push_back(untilNextFrame(panel, timer));
        settle(300);
        if (round == 0) {
            out << "memory added by the first showing: " << (residentKiB() - before) / 1024.0 << " MiB"
                << Qt::endl;
        }
        if (round < 11) {
            panel.hideDrawer(true);
            settle(100);
        }
    }
    out << "shortcut to first frame: first " << shows.front() << " ms, median of the next 11 "
        << median(std::vector<double>(shows.begin() + 1, shows.end())) << " ms" << Qt::endl;

    std::vector<double> keys;
    QString typed;
    for (const QChar c : QStringLiteral("number 4")) {
        typed += c;
        QElapsedTimer timer;
        timer.start();
        model->setSearchText(typed);
        keys.push_back(untilNextFrame(panel, timer));
        settle(50);
    }
    out << "keystroke to updated row: median " << median(keys) << " ms, slowest "
        << *std::max_element(keys.begin(), keys.end()) << " ms (" << model->count() << " clips match \""
        << typed << "\")" << Qt::endl;
    model->setSearchText(QString());
    settle(200);

    // Opening the card menu of a long text (10 MiB, and 50 MiB, the longest a clip keeps): its entries come
    // from the clip's kind and what the deck holds, never from the clip's file.
    model->setPayloadReader(&bench.media);
    for (const qsizetype mib : {10, 50}) {
        const QString text = QStringLiteral("{\"rows\": [") + QString(mib * 1024 * 1024 - 64, u'x');
        const auto saved = bench.media.writeTextPayload(text);
        deck.upsertItem(std::make_shared<DeckItem>(DeckItem::Attributes{
            .id = QUuid::createUuid(),
            .contentHash = QStringLiteral("long text %1").arg(mib),
            .kind = DeckItemKind::text,
            .previewText = text.left(200),
            .payloadFilename = saved.value ? std::optional(saved.value->filename) : std::nullopt,
            .createdAt = QDateTime::currentDateTimeUtc(),
        }));
        settle(200);
        std::vector<double> opens;
        qsizetype entries = 0;
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer timer;
            timer.start();
            entries = model->menuEntries(0).size();
            opens.push_back(timer.nsecsElapsed() / 1e6);
        }
        out << "card menu of a " << mib << " MiB text: median " << median(opens) << " ms, slowest "
            << *std::max_element(opens.begin(), opens.end()) << " ms on the main thread (" << entries
            << " entries)" << Qt::endl;
    }

    QQuickItem* row = panel.rootObject()->findChild<QQuickItem*>(QStringLiteral("cardRow"));
    std::vector<qint64> swaps;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&panel, &QQuickWindow::frameSwapped, [&] { swaps.push_back(clock.nsecsElapsed()); });
    QTimer step;
    step.setTimerType(Qt::PreciseTimer);
    step.setInterval(16);
    QObject::connect(&step, &QTimer::timeout,
                     [&] { row->setProperty("contentX", row->property("contentX").toDouble() + 24); });
    step.start();
    settle(3000);
    step.stop();
    int dropped = 0;
    std::vector<double> intervals;
    for (size_t i = 1; i < swaps.size(); ++i) {
        const double ms = (swaps[i] - swaps[i - 1]) / 1e6;
        intervals.push_back(ms);
        dropped += ms > 25 ? int(ms / 16.7) - 1 : 0;
    }
    out << "scrolling for 3 s: " << swaps.size() / 3.0 << " frames per second, median frame interval "
        << median(intervals) << " ms, " << dropped << " frames dropped" << Qt::endl;
    return 0;
}
