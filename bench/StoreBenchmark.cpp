// The store at the size of a long-used history: 100,000 clips (90 % short texts and code, 5 % links, 3 %
// images with their files, 2 % large texts with payload files).
//
//   varnok-bench-store                 generate a store in a temporary folder and measure it
//   varnok-bench-store generate DIR    only generate
//   varnok-bench-store load DIR [T]    open DIR's store and load the deck once (used by the measuring run,
//                                      which passes its monotonic clock in ms when it started the process)
//   varnok-bench-store prune [DIR]     measure only the retention pass over half of DIR's store (changing
//                                      it), or of a new one
#include "core/Clock.h"
#include "core/NotificationCenter.h"
#include "deck/DeckCacheManager.h"
#include "fake/FakeServices.h"
#include "model/ContentHash.h"
#include "settings/AppSettings.h"
#include "settings/UserDefaults.h"
#include "statistics/AppStatisticsManager.h"
#include "storage/MediaStorageService.h"
#include "storage/StoreContainer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

QTextStream out(stdout);

// The image is one flat colour whose hue is seed mod 360. Seeds 360 apart therefore give the same
// bytes and the same content hash: seeds 95 and 455 are an example.
QByteArray smallPng(int seed)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed % 360, 200, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Clip i gets its kind from bucket = i % 100, which sets the 90/5/3/2 split. For example, i = 1234
// has bucket 34, a text clip, because 34 % 3 = 1.
void generate(const QString& folder, int count)
{
    MediaStorageService media(folder);
    StoreContainer container(folder);
    container.setup();
    SqliteStore& store = *container.store();
    auto* random = QRandomGenerator::global();
    const QDateTime now = QDateTime::currentDateTime();
    const QString words =
        QStringLiteral("lorem ipsum dolor sit amet const let return value clip deck board ");
    for (int i = 0; i < count; ++i) {
        const int bucket = i % 100;
        // Clip i is created i·20 s before now, so index order is newest first. Clip 99,999 lies
        // 1,999,980 s back, about 23 days.
        DeckItem::Attributes a{.id = QUuid::createUuid(),
                               .sourceAppBundleID = QStringLiteral("org.example.app%1").arg(i % 12),
                               .sourceAppName = QStringLiteral("App %1").arg(i % 12),
                               .headerTintHex = QStringLiteral("#0A84FF"),
                               .createdAt = now.addSecs(-qint64(i) * 20)};
        if (bucket < 90) {
            // One to four copies of the word list followed by the index, so every text, and so
            // every hash, is distinct.
            const QString text = words.repeated(1 + random->bounded(4)) + QString::number(i);
            // Buckets divisible by 3 become code: 0, 3, …, 87, which is 30 of the 90 text buckets.
            a.kind = bucket % 3 ? DeckItemKind::text : DeckItemKind::code;
            a.previewText = text;
            a.rawText = text;
            a.payloadSizeBytes = text.toUtf8().size();
            a.metadataSubtitle = QStringLiteral("%1 chars").arg(text.size());
            a.contentHash = ContentHash::sha256(text);
        } else if (bucket < 95) {
            const QString link = QStringLiteral("https://example.org/page/%1").arg(i);
            a.kind = DeckItemKind::url;
            a.previewText = link;
            a.rawText = link;
            a.urlTitle = QStringLiteral("example.org");
            a.urlDomain = QStringLiteral("example.org");
            // The QString length equals the UTF-8 byte count here only because the link is plain
            // ASCII.
            a.payloadSizeBytes = link.size();
            a.metadataSubtitle = QStringLiteral("URL");
            a.contentHash = ContentHash::sha256(link);
        } else if (bucket < 98) {
            const QByteArray png = smallPng(i);
            // The saved payload name, thumbnail name and size tie this record to the files written
            // into the folder's media storage.
            const auto saved = media.writeImageData(png).value;
            a.kind = DeckItemKind::image;
            a.previewText = QStringLiteral("Screenshot / Image");
            a.payloadFilename = saved->payloadFilename;
            a.thumbnailFilename = saved->thumbnailFilename;
            a.payloadSizeBytes = saved->sizeBytes;
            a.metadataSubtitle = QStringLiteral("64×48 • 0.0 MB");
            a.contentHash = ContentHash::sha256Data(png);
        } else {
            // The text is 251,000 copies of one letter, chosen as a to z by i % 26, plus the
            // index. It is stored as a payload file, and previewText keeps only its first 500
            // characters.
            const QString text = QString(251'000, QChar(u'a' + i % 26)) + QString::number(i);
            const auto saved = media.writeTextPayload(text).value;
            a.kind = DeckItemKind::text;
            a.previewText = text.left(500);
            a.payloadFilename = saved->filename;
            a.payloadSizeBytes = saved->sizeBytes;
            a.metadataSubtitle = QStringLiteral("1 lines");
            a.contentHash = ContentHash::sha256(text);
        }
        store.insert(std::make_shared<DeckItem>(std::move(a)));
        // The store is saved every 10,000 inserts (at i = 9,999, 19,999, …). The save after the
        // loop covers the remainder, and the checkpoint follows that last save.
        if (i % 10000 == 9999) {
            store.save();
        }
    }
    store.save();
    store.checkpoint();
}

// Members are built in declaration order. settings needs defaults, loginItems and trust, and deck
// needs media, settings and statistics, so each must stay declared below what it uses.
struct Services {
    explicit Services(const QString& folder)
        : defaults(folder + QStringLiteral("/varnok.conf"))
        , settings(defaults, loginItems, trust)
        , statistics(defaults)
        , media(folder)
        , deck(media, settings, statistics)
    {
    }
    UserDefaults defaults;
    FakeLoginItemService loginItems;
    FakeAccessibilityTrust trust;
    AppSettings settings;
    AppStatisticsManager statistics;
    MediaStorageService media;
    DeckCacheManager deck;
};

// The system's monotonic clock, which every process reads alike.
qint64 monotonicMs()
{
    QElapsedTimer now;
    now.start();
    // Starting a timer and reading its reference gives the clock's current value, not an elapsed
    // time.
    return now.msecsSinceReference();
}

// Reads the VmRSS line of /proc/self/status. For "VmRSS:   123456 kB", dropping six characters and
// trimming leaves "123456 kB", and the first field gives 123456. Returns 0 if no such line is
// found.
qint64 residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return 0;
}

// Times since `spawnedAt` (the parent's monotonic clock when it started this process, in ms; 0 for now):
// the newest clips in the deck, the whole history in it; then the resident memory and the clips loaded.
int load(const QString& folder, qint64 spawnedAt)
{
    // With a spawn time from the parent, process start and Qt start-up count in both measured
    // times. With 0, timing starts here.
    const qint64 start = spawnedAt > 0 ? spawnedAt : monotonicMs();
    const auto since = [&] { return double(monotonicMs() - start); };
    Services services(folder);
    // As the application starts: the store checked and read ahead on another thread.
    HistoryReader history;
    StoreContainer container(folder);
    // The history reader is handed to the container before setup, and the deck only receives it
    // after setup.
    container.checkAhead(history);
    container.setup();
    services.deck.configure(container.store(), &history);
    // Taken as soon as configure returns. At that point the deck holds only the newest clips,
    // whose count is kept in newest.
    const double firstPage = since();
    const qsizetype newest = services.deck.items().size();
    QEventLoop loop;
    history.whenComplete(&loop, [&] { loop.quit(); });
    // The event loop runs only if the reader has not already finished.
    if (!history.isComplete()) {
        loop.exec();
    }
    const double complete = since();
    // One line of five space-separated fields: first-page ms, complete ms, RSS in kB, the first
    // count and the final count. measure() reads them by position 0–4, so the order must not
    // change.
    out << firstPage << ' ' << complete << ' ' << residentKilobytes() << ' ' << newest << ' '
        << services.deck.items().size() << Qt::endl;
    return 0;
}

// The retention pass that removes the older half of a 100,000-clip history (a change of the setting, or the
// first start after a long absence): the time it holds the main thread, and until its files are gone too.
void measurePruning(const QString& folder)
{
    Services services(folder);
    // Retention is forever while the deck is opened, so the timed enforcePruning call under week
    // is the pass that removes clips.
    services.settings.setHistoryRetention(HistoryRetentionPeriod::forever);
    StoreContainer container(folder);
    container.setup();
    // Waits for the backup before timing, so that work does not fall inside the measured interval.
    container.waitForBackup();
    services.deck.configure(container.store());
    const qsizetype before = services.deck.items().size();
    // Clips were generated 20 s apart from "now": a week's cutoff at 1,000,000 s ago keeps the newest half.
    const QDateTime newest = services.deck.items().first()->createdAt();
    // The clock reads newest − 395,200 s, so a week back is newest − 1,000,000 s. At 20 s per
    // clip, that cutoff falls on clip 50,000.
    ManualClock clock(newest.addSecs(604'800 - 1'000'000));
    // The shared clock points at a local object, so it is reset to nullptr before this function
    // returns.
    Clock::setShared(&clock);
    services.settings.setHistoryRetention(HistoryRetentionPeriod::week);
    QElapsedTimer timer;
    timer.start();
    services.deck.enforcePruning();
    // The main-thread time ends when enforcePruning returns. The two waits that follow add the
    // store's and the media storage's background work to the whole time.
    const double mainThread = double(timer.nsecsElapsed()) / 1e6;
    container.store()->waitForBackgroundWork();
    services.media.waitForBackgroundWork();
    const double whole = double(timer.nsecsElapsed()) / 1e6;
    Clock::setShared(nullptr);
    out << "prune " << before - services.deck.items().size() << " of " << before << " clips: main thread "
        << mainThread << " ms, committed and its files gone " << whole << " ms" << Qt::endl;
}

// Takes the list by value, so the caller's order is untouched. It returns the element at index
// size/2: index 2 of 5 runs, and index 15 of 30, the upper of the two middle values.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int measure()
{
    QTemporaryDir folder;
    out << "generating 100,000 clips in " << folder.path() << " ..." << Qt::endl;
    QElapsedTimer timer;
    timer.start();
    generate(folder.path(), 100'000);
    out << "generated in " << timer.elapsed() / 1000.0 << " s" << Qt::endl;

    // The path of the store's database file, which is given to the sqlite3 command-line tool as
    // the baseline.
    const QString store = StoreContainer::pathsFor(folder.path()).store;
    QList<double> firstPages;
    QList<double> ours;
    QList<double> cli;
    qint64 rss = 0;
    qint64 newest = 0;
    qint64 loaded = 0;
    for (int run = 0; run < 5; ++run) {
        QProcess child;
        // Each run loads the store in a fresh child process. The child receives the parent's
        // monotonic time, so its times include process start. rss, newest and loaded keep only the
        // last run's values.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("load"), folder.path(), QString::number(monotonicMs())});
        child.waitForFinished(-1);
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        firstPages.append(fields.value(0).toDouble());
        ours.append(fields.value(1).toDouble());
        rss = fields.value(2).toLongLong();
        newest = fields.value(3).toLongLong();
        loaded = fields.value(4).toLongLong();

        QProcess sqlite;
        // Rows go to /dev/null, so the baseline counts reading and printing them but not any
        // terminal.
        sqlite.setStandardOutputFile(QStringLiteral("/dev/null"));
        timer.restart();
        // The timer restarts just before the start, so the baseline runs from spawn to exit, like
        // the child's complete time.
        sqlite.start(QStringLiteral("sqlite3"),
                     {store, QStringLiteral("SELECT * FROM DeckItem ORDER BY createdAt DESC")});
        sqlite.waitForFinished(-1);
        cli.append(double(timer.nsecsElapsed()) / 1e6);
    }
    out << "clips loaded: " << loaded << " (" << newest << " at first)" << Qt::endl;
    out << "spawn to the newest clips in the deck (median of 5): " << median(firstPages) << " ms" << Qt::endl;
    out << "spawn to the whole history in the deck (median of 5): " << median(ours) << " ms" << Qt::endl;
    out << "sqlite3 reading the same rows, spawn to exit (median of 5): " << median(cli) << " ms" << Qt::endl;
    out << "ratio: " << median(ours) / median(cli) << Qt::endl;
    out << "resident memory after loading: " << rss / 1024.0 << " MB" << Qt::endl;

    // One committed change: pin or unpin a clip, as the drawer does.
    Services services(folder.path());
    StoreContainer container(folder.path());
    container.setup();
    services.deck.configure(container.store());
    QList<double> commits;
    for (int i = 0; i < 200; ++i) {
        // Over 100,000 clips the index i·97 never wraps, because 199·97 = 19,303. The 200 picks
        // are therefore distinct clips spread over the newest 19,304.
        const DeckItemPtr& item = services.deck.items().at(i * 97 % services.deck.items().size());
        timer.restart();
        services.deck.togglePin(item);
        commits.append(double(timer.nsecsElapsed()) / 1e6);
    }
    out << "one committed change (median of 200): " << median(commits) << " ms" << Qt::endl;

    // The drawer's query over the whole deck.
    const auto timeFilter = [&](const char* what, const std::function<void()>& set) {
        set();
        QList<double> runs;
        qsizetype shown = 0;
        for (int i = 0; i < 30; ++i) {
            timer.restart();
            shown = services.deck.filteredItems().size();
            runs.append(double(timer.nsecsElapsed()) / 1e6);
        }
        out << "filteredItems, " << what << " (median of 30): " << median(runs) << " ms, " << shown
            << " clips" << Qt::endl;
        services.deck.filters().setSearchText({});
        services.deck.filters().setSelectedKind(std::nullopt);
        services.deck.filters().setSelectedDateFilter(DateFilterOption::any);
        services.deck.filters().setShowPinnedOnly(false);
    };
    timeFilter("three-letter search \"cli\"",
               [&] { services.deck.filters().setSearchText(QStringLiteral("cli")); });
    timeFilter("three-letter search with no match \"qzx\"",
               [&] { services.deck.filters().setSearchText(QStringLiteral("qzx")); });
    timeFilter("kind = code", [&] { services.deck.filters().setSelectedKind(DeckItemKind::code); });
    timeFilter("date = last 7 days",
               [&] { services.deck.filters().setSelectedDateFilter(DateFilterOption::last7Days); });
    timeFilter("pinned only", [&] { services.deck.filters().setShowPinnedOnly(true); });
    // Runs last because the pass deletes half of the store that the measurements above used.
    measurePruning(folder.path());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("generate")) {
        // An optional fourth argument gives the clip count, defaulting to 100,000.
        generate(args[2], args.size() >= 4 ? args[3].toInt() : 100'000);
        return 0;
    }
    if (args.size() >= 3 && args[1] == QLatin1String("load")) {
        return load(args[2], args.size() >= 4 ? args[3].toLongLong() : 0);
    }
    if (args.size() >= 2 && args[1] == QLatin1String("prune")) {
        if (args.size() >= 3) {
            measurePruning(args[2]);
            return 0;
        }
        // Without a folder, a fresh 100,000-clip store is generated in a temporary folder that is
        // removed when it goes out of scope.
        QTemporaryDir folder;
        generate(folder.path(), 100'000);
        measurePruning(folder.path());
        return 0;
    }
    return measure();
}
