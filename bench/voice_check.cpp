// Conversion to 16-bit plus the voice check of a 300 s recording, the work
// done between the end of a dictation and its upload. Target: at least 2000x
// real time (300 s in 150 ms or less) with extra memory of at most twice the
// recording's size.
#include "app/audio/audio_converter.h"
#include "app/audio/sound_file.h"
#include "app/audio/voice_detector.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <string>

namespace {

constexpr int sampleRate = 16000;
constexpr int seconds = 300;

// Alternating second-long stretches of a voiced-like sound and quiet noise.
void writeRecording(const QString &path)
{
    SoundFile file = SoundFile::create(path, SoundFile::Sample::Float32, sampleRate, 1);
    std::mt19937 engine(1);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<float> second(sampleRate);
    for (int s = 0; s < seconds; ++s) {
        const bool voiced = s % 2 == 0;
        for (int i = 0; i < sampleRate; ++i) {
            const double t = double(i) / sampleRate;
            const double tone = 0.3 * std::sin(2 * std::numbers::pi * 180 * t) + 0.1 * std::sin(2 * std::numbers::pi * 2400 * t);
            second[i] = static_cast<float>(voiced ? tone + 0.05 * noise(engine) : 0.002 * noise(engine));
        }
        file.writeFrames(second.data(), sampleRate);
    }
    file.close();
}

long statusKilobytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

void convertAndCheck(const QString &recording, const QString &copy)
{
    AudioResampler::writeInt16Copy(recording, copy);
    benchmark::DoNotOptimize(speechProbability(copy));
}

void BM_ConvertAndCheck300Seconds(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString recording = dir.filePath("recording.wav");
    const QString copy = dir.filePath("recording_pcm16.wav");
    writeRecording(recording);
    const double fileBytes = double(QFileInfo(recording).size());

    // Peak resident memory of one run above what was resident before it.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long before = statusKilobytes("VmRSS:");
    convertAndCheck(recording, copy);
    const long peak = statusKilobytes("VmHWM:");

    for (auto _ : state)
        convertAndCheck(recording, copy);

    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["extra_memory_MB"] = double(peak - before) / 1e3;
    state.counters["extra_memory_per_file_size"] = double(peak - before) * 1e3 / fileBytes;
    state.counters["x_real_time"] = benchmark::Counter(double(seconds) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}

}

BENCHMARK(BM_ConvertAndCheck300Seconds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
