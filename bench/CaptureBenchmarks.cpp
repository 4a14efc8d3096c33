// Hash throughput and the text builder's classification at the sizes users copy.
#include "capture/ContentHash.h"
#include "capture/TextPayloadBuilder.h"

#include <benchmark/benchmark.h>

#include <QString>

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

} // namespace

BENCHMARK_MAIN();
