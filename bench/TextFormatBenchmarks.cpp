// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON layouts the card menu offers, on 1 MB of JSON: a GeoJSON-like document (objects, strings and
// many numbers) and a plain array of large integers.
#include "paste/TextFormatHelper.h"

#include <QJsonDocument>
#include <QString>

#include <benchmark/benchmark.h>

namespace {

QString geoJson(qsizetype bytes)
{
    QString text = QStringLiteral("{\"type\": \"FeatureCollection\", \"features\": [");
    for (int i = 0; text.size() < bytes; ++i) {
        text += QStringLiteral("%1{\"type\": \"Feature\", \"properties\": {\"name\": \"Place %2\", \"id\": "
                               "12345678901234%3}, \"geometry\": {\"type\": \"Point\", \"coordinates\": "
                               "[13.40495%4, 52.52000%5]}}")
                    .arg(i == 0 ? QString() : QStringLiteral(", "))
                    .arg(i)
                    .arg(i % 100000, 5, 10, QLatin1Char('0'))
                    .arg(i % 97)
                    .arg(i % 89);
    }
    return text + QStringLiteral("]}");
}

QString numbers(qsizetype bytes)
{
    QString text = QStringLiteral("[");
    for (qint64 i = 0; text.size() < bytes; ++i) {
        text += (i == 0 ? QString() : QStringLiteral(", ")) + QString::number(12345678901234567LL + i);
    }
    return text + u']';
}

void BM_Prettify(benchmark::State& state)
{
    const QString json = state.range(0) == 0 ? geoJson(1'000'000) : numbers(1'000'000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(TextFormatHelper::beautifyJSON(json));
    }
    state.SetLabel(state.range(0) == 0 ? "1 MB GeoJSON" : "1 MB of integers");
}
BENCHMARK(BM_Prettify)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What Qt's reader alone takes for the same text: the layouts let it decide what is JSON.
void BM_QtReader(benchmark::State& state)
{
    const QByteArray json = geoJson(1'000'000).toUtf8();
    for (auto _ : state) {
        benchmark::DoNotOptimize(QJsonDocument::fromJson(json));
    }
    state.SetLabel("1 MB GeoJSON");
}
BENCHMARK(BM_QtReader)->Unit(benchmark::kMillisecond);

void BM_Minify(benchmark::State& state)
{
    const QString json = *TextFormatHelper::beautifyJSON(geoJson(1'000'000));
    for (auto _ : state) {
        benchmark::DoNotOptimize(TextFormatHelper::minifyJSON(json));
    }
    state.SetLabel("1 MB GeoJSON, prettified");
}
BENCHMARK(BM_Minify)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
