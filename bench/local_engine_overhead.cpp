#include "app/audio/sound_file.h"
#include "app/transcription/local/local_transcription_worker.h"
#include "app/transcription/local/local_models.h"
#include "platform/clock.h"
#include "tests/support/coro.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// The on-device path's own cost for a 60 s recording, measured with the test
// engine, whose own work is only counting the samples: the worker round trip,
// reading the file, WAV bytes to samples and back across the engine boundary,
// and the reply.

namespace {

constexpr quint32 sampleRate = 16000;
constexpr quint32 seconds = 60;

// 60 s of a 220 Hz tone as the 16-bit WAV file the worker reads.
void write60SecondWav(const QString &path)
{
    std::vector<float> samples(sampleRate * seconds);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(6000.0 / 32768 * std::sin(2 * M_PI * 220 * double(i) / sampleRate));
    SoundFile file = SoundFile::create(path, SoundFile::Sample::Int16, sampleRate, 1);
    file.writeFrames(samples.data(), int64_t(samples.size()));
    file.close();
}

QString buildPath(const QString &relative)
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../" + relative);
}

struct Fixture
{
    QTemporaryDir dir;
    QString audioPath = dir.filePath("recording_pcm16.wav");
    QString vadPath = dir.filePath("vad.bin");

    Fixture()
    {
        write60SecondWav(audioPath);
        QFile vad(vadPath);
        vad.open(QIODevice::WriteOnly);
        const LocalModelInfo model = *findLocalModel("standard");
        QDir().mkpath(modelsFolder(dir.path()));
        QFile file(modelFilePath(dir.path(), model));
        file.open(QIODevice::WriteOnly);
        file.resize(model.sizeInBytes);
    }
};

void BM_LocalTranscriptionOf60Seconds(benchmark::State &state)
{
    Fixture fixture;
    LocalTranscriptionWorker::Options options;
    options.unloadTimeoutMinutes = [] { return 0; };
    options.workerProgram = buildPath("bin/murmelo-engine-worker");
    options.engineLibrary = buildPath("lib/murmelo/libmurmelo_whisper_test.so");
    options.vadModelPath = fixture.vadPath;
    LocalTranscriptionWorker worker(options, platform::Clock::system());
    runTask(worker.initialize(fixture.dir.path(), "standard"));

    for (auto _ : state) {
        const QString text = runTask(worker.transcribeFromFile(fixture.audioPath, std::nullopt));
        if (!text.startsWith("Test transcription of 960000 samples"))
            state.SkipWithError("unexpected text");
    }
    runTask(worker.dispose());
}
BENCHMARK(BM_LocalTranscriptionOf60Seconds)->Unit(benchmark::kMillisecond)->UseRealTime();

}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
