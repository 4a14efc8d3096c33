// How long copying and pasting a picture of a 4K screen holds the main thread: the longest time between two
// turns of the event loop while a TIFF and a BMP copy become clips, and the main thread's part of pasting
// the clip (what is written to the clipboard at once). Decoding, re-encoding and writing run elsewhere.
//
//   varnok-bench-images
#include "BenchDeck.h"
#include "capture/ImagePayloadBuilder.h"
#include "fake/FakePasteboard.h"
#include "paste/AutoPaster.h"
#include "platform/PasteboardTypes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

namespace {

QTextStream out(stdout);

// A screenshot-like picture: areas of colour, text-sized detail and some noise.
QImage screen()
{
    QImage image(3840, 2160, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(30, 30, 36));
    auto* random = QRandomGenerator::global();
    for (int i = 0; i < 400; ++i) {
        painter.fillRect(random->bounded(3800), random->bounded(2100), random->bounded(600),
                         random->bounded(300), QColor::fromHsv(random->bounded(360), 120, 200));
    }
    painter.end();
    for (int y = 0; y < image.height(); y += 3) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); x += 7) {
            line[x] = qRgb(random->bounded(256), random->bounded(256), random->bounded(256));
        }
    }
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The longest gap between two turns of the event loop while `work` runs and until `done` holds.
double longestStall(const std::function<void()>& work, const std::function<bool()>& done)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer beat;
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    beat.start();
    QCoreApplication::processEvents();
    last = clock.nsecsElapsed();
    work();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    QCoreApplication::processEvents();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return double(longest) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QImage picture = screen();
    BenchDeck bench(0, [](int) { return DeckItemPtr(); });
    ImagePayloadBuilder builder(bench.deck, bench.media);
    FakePasteboard pasteboard;
    const CaptureSource source{QStringLiteral("bench"), QStringLiteral("Bench"), QStringLiteral("#0A84FF")};

    int shade = 0;
    for (const char* format : {"TIFF", "BMP"}) {
        // Another picture each time: the same one again would only move its clip to the front.
        QImage variant = picture;
        variant.setPixel(0, 0, qRgb(++shade, 0, 0));
        const QByteArray bytes = encoded(variant, format);
        PasteboardSnapshot copy;
        const QString type =
            qstrcmp(format, "TIFF") == 0 ? PasteboardType::tiff : QStringLiteral("image/bmp");
        copy.types = {type};
        copy.data.insert(type, bytes);
        copy.hasImage = true;
        pasteboard.copy(copy);
        const qsizetype before = bench.deck.items().size();
        QElapsedTimer whole;
        whole.start();
        const double stall = longestStall([&] { builder.processImagePayload(pasteboard, source); },
                                          [&] { return bench.deck.items().size() > before; });
        const qint64 recorded = whole.elapsed();
        QElapsedTimer conversion;
        conversion.start();
        (void)ImagePayloadBuilder::prepare(bytes);
        out << "capture a 4K " << format << " (" << bytes.size() / 1048576.0
            << " MB): longest main-thread stall " << stall << " ms, clip recorded after " << recorded
            << " ms (the conversion alone, which ran on the main thread before: " << conversion.elapsed()
            << " ms)" << Qt::endl;
    }

    const DeckItemPtr clip = bench.deck.items().first();
    QList<double> pastes;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        pasteboard.write(AutoPaster::contentFor(*clip, false, bench.media));
        pastes.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(pastes.begin(), pastes.end());
    out << "paste a 4K image clip (" << clip->payloadSizeBytes() / 1048576.0
        << " MB PNG): main thread median " << pastes.at(2) << " ms, slowest " << pastes.last() << " ms"
        << Qt::endl;
    return 0;
}
