// Upserting into a deck of 100,000 clips: a new clip, and a re-copy of a recent one.
#include "BenchDeck.h"
#include "deck/DeckFilter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

DeckItemPtr makeClip(int n, const QDateTime& at)
{
    return benchClip(QStringLiteral("clip number %1").arg(n), DeckItemKind::text, at);
}

// A deck of `size` clips, one a second up to a day ago.
struct Deck : BenchDeck {
    explicit Deck(int size)
        : BenchDeck(size, [start = QDateTime::currentDateTimeUtc().addDays(-1)](int i) {
            return makeClip(i, start.addSecs(i));
        })
    {
    }
};

// Times every single upsert so the figure is a true median, not a mean of batches.
void report(benchmark::State& state, std::vector<double>& samples)
{
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[samples.size() * 99 / 100];
}

void BM_UpsertNewClip(benchmark::State& state)
{
    Deck d(int(state.range(0)));
    std::vector<DeckItemPtr> fresh;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 20000; ++i) {
        fresh.push_back(makeClip(int(state.range(0)) + i, now));
    }
    std::vector<double> samples;
    size_t next = 0;
    for (auto _ : state) {
        const DeckItemPtr& clip = fresh[next++ % fresh.size()];
        const auto t0 = std::chrono::steady_clock::now();
        d.deck.upsertItem(clip);
        samples.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    report(state, samples);
}
BENCHMARK(BM_UpsertNewClip)->Arg(100000)->Iterations(20000)->Unit(benchmark::kMicrosecond);

void BM_UpsertRecopyRecent(benchmark::State& state)
{
    Deck d(int(state.range(0)));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<double> samples;
    int n = 0;
    for (auto _ : state) {
        // One of the ten newest clips, copied again.
        const DeckItemPtr clip = makeClip(int(state.range(0)) - 1 - (n++ % 10), now);
        const auto t0 = std::chrono::steady_clock::now();
        d.deck.upsertItem(clip);
        samples.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    report(state, samples);
}
BENCHMARK(BM_UpsertRecopyRecent)->Arg(100000)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// The drawer's query over 100,000 clips: a search that keeps almost all, one that keeps none, and a kind
// filter.
void BM_FilteredItems(benchmark::State& state)
{
    Deck d(100000);
    const QString texts[] = {QStringLiteral("umb"), QStringLiteral("qzx")};
    if (state.range(0) < 2) {
        d.deck.filters().setSearchText(texts[state.range(0)]);
    } else {
        d.deck.filters().setSelectedKind(DeckItemKind::text);
    }
    qsizetype shown = 0;
    for (auto _ : state) {
        shown = d.deck.filteredItems().size();
    }
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_FilteredItems)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A search that finds nothing over 10,000 long clips (2,000 characters, the preview their first 200), in
// each script: ASCII, Hindi (a combining mark in almost every syllable), Korean, and decomposed French.
void BM_SearchFindsNothing(benchmark::State& state)
{
    const QString words[] = {
        QStringLiteral("the quick brown fox jumps over the lazy dog "),
        QStringLiteral("\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E "
                       "\u0915\u0948\u0938\u0947 \u0939\u094B \u0906\u092A "),
        QStringLiteral("\uC548\uB155\uD558\uC138\uC694 \uC138\uACC4 \uD55C\uAD6D\uC5B4 "),
        QStringLiteral("cafe\u0301 cre\u0300me bru\u0302le\u0301e "),
    };
    const QString queries[] = {QStringLiteral("qzx"), QStringLiteral("\u0915\u0916\u0917"),
                               QStringLiteral("\uD6C8\uD6C8"), QStringLiteral("qzx")};
    const QString& word = words[state.range(0)];
    QString text;
    while (text.size() < 2000) {
        text += word;
    }
    DeckItemList items;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 10000; ++i) {
        const QString raw = text + QString::number(i);
        items.append(std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                                     .contentHash = QString::number(i),
                                                                     .kind = DeckItemKind::text,
                                                                     .previewText = raw.left(200),
                                                                     .rawText = raw,
                                                                     .payloadSizeBytes = raw.size(),
                                                                     .sourceAppName = QStringLiteral("Bench"),
                                                                     .createdAt = now.addSecs(-i)}));
    }
    DeckFilter filter;
    filter.searchText = queries[state.range(0)];
    qsizetype found = 0;
    for (auto _ : state) {
        found = filter.apply(items, now, QTimeZone::utc()).size();
    }
    state.counters["found"] = double(found);
    static const char* const names[] = {"ASCII", "Hindi", "Korean", "decomposed Latin"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_SearchFindsNothing)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
