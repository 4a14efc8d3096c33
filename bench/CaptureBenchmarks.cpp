// Hash throughput and the text builder's classification at the sizes users copy.
#include "capture/ImagePayloadBuilder.h"
#include "capture/TextPayloadBuilder.h"
#include "model/ContentHash.h"
#include "storage/MediaStorageService.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>

namespace {

void BM_ContentHash(benchmark::State& state)
{
    const QByteArray bytes(state.range(0), 'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(ContentHash::sha256Data(bytes));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ContentHash)->Arg(16 * 1024)->Arg(1024 * 1024)->Arg(16 * 1024 * 1024);

// Prose with line breaks and a little punctuation, so the code test has to look through all of it.
QString prose(qsizetype bytes)
{
    const QString line =
        QStringLiteral("The quick brown fox jumps over the lazy dog; clips are kept for a month.\n");
    QString text;
    text.reserve(bytes);
    while (text.size() + line.size() <= bytes) {
        text += line;
    }
    text += QString(bytes - text.size(), u'x');
    return text;
}

void BM_TextClassification(benchmark::State& state)
{
    const QString text = prose(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(TextPayloadBuilder::classify(text));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TextClassification)
    ->Arg(1000)
    ->Arg(1024 * 1024)
    ->Arg(50 * 1024 * 1024)
    ->Unit(benchmark::kMicrosecond);

// The record's 500-character preview of a text of the same sizes.
void BM_PreviewCut(benchmark::State& state)
{
    const QString text = prose(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(DeckItem::prefixOfCharacters(text, DeckItem::previewLength));
    }
}
BENCHMARK(BM_PreviewCut)->Arg(1000)->Arg(50 * 1024 * 1024)->Unit(benchmark::kMicrosecond);

// A 3840×2160 screenshot with enough detail to weigh what a real one does.
const QByteArray& screenshotPng()
{
    static const QByteArray png = [] {
        QImage shot(3840, 2160, QImage::Format_RGB32);
        for (int y = 0; y < shot.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(shot.scanLine(y));
            for (int x = 0; x < shot.width(); ++x) {
                line[x] = qRgb((x * 7 + y) & 0xff, (y * 3 + (x >> 4)) & 0xff, ((x ^ y) * 5) & 0xff);
                // Bands of photo-like noise, so the file weighs megabytes as real screenshots do.
                if ((y / 64) % 8 == 0) {
                    line[x] = QRandomGenerator::global()->generate() | 0xff000000;
                }
            }
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        shot.save(&buffer, "PNG");
        return bytes;
    }();
    return png;
}

// What the capture does on the main thread: signature, size, hash, description.
void BM_ScreenshotMainThread(benchmark::State& state)
{
    const QByteArray& png = screenshotPng();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ImagePayloadBuilder::prepare(png));
    }
    state.counters["bytes"] = double(png.size());
}
BENCHMARK(BM_ScreenshotMainThread)->Unit(benchmark::kMillisecond);

// The whole capture: the main-thread part plus writing the payload and its thumbnail.
void BM_ScreenshotWholeCapture(benchmark::State& state)
{
    QTemporaryDir folder;
    MediaStorageService media(folder.path());
    const QByteArray& png = screenshotPng();
    for (auto _ : state) {
        const auto prepared = ImagePayloadBuilder::prepare(png);
        benchmark::DoNotOptimize(media.writeImageData(prepared->bytes));
    }
}
BENCHMARK(BM_ScreenshotWholeCapture)->Unit(benchmark::kMillisecond);

// A card's thumbnail decoded from disk, as the cache does on a miss.
void BM_ThumbnailDecode(benchmark::State& state)
{
    QTemporaryDir folder;
    MediaStorageService media(folder.path());
    const auto saved = media.writeImageData(screenshotPng()).value;
    const QString path = media.fileURL(saved->thumbnailFilename);
    for (auto _ : state) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        benchmark::DoNotOptimize(reader.read());
    }
}
BENCHMARK(BM_ThumbnailDecode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
