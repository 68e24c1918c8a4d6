/*
 * Times toCodecValue on a map holding twenty identical mode maps, each with three strings and one
 * integer; the input is built once, outside the timed loop.
 */
#include "platform/value.h"

#include <benchmark/benchmark.h>

// Converting a typical inter-window answer to the codec's kinds.
static void BM_ToCodecValue(benchmark::State &state)
{
    QVariantMap mode{{"id", "m1"}, {"name", "Default"}, {"transcriptionMode", "cloud"}, {"index", 3}};
    QVariantList modes;
    for (int i = 0; i < 20; ++i)
        modes.append(mode);
    const QVariant value = QVariantMap{{"modes", modes}};
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::toCodecValue(value));
}
BENCHMARK(BM_ToCodecValue);

BENCHMARK_MAIN();
