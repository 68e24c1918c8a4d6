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

// The on-device path's own cost for a 60 s recording, measured with the test
// engine, whose own work is only counting the samples: the worker round trip,
// reading the file, WAV bytes to samples and back across the engine boundary,
// and the reply.

namespace {

constexpr quint32 sampleRate = 16000;
constexpr quint32 seconds = 60;

QByteArray wavOf60Seconds()
{
    const quint32 frames = sampleRate * seconds;
    const quint32 dataSize = frames * 2;
    QByteArray wav;
    auto u32 = [&](quint32 v) { wav.append(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](quint16 v) { wav.append(reinterpret_cast<const char *>(&v), 2); };
    wav.append("RIFF");
    u32(36 + dataSize);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(sampleRate);
    u32(sampleRate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(dataSize);
    wav.reserve(wav.size() + dataSize);
    for (quint32 i = 0; i < frames; ++i) {
        const auto sample = qint16(6000 * std::sin(2 * M_PI * 220 * i / sampleRate));
        wav.append(reinterpret_cast<const char *>(&sample), 2);
    }
    return wav;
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
    QByteArray wav = wavOf60Seconds();

    Fixture()
    {
        QFile audio(audioPath);
        audio.open(QIODevice::WriteOnly);
        audio.write(wav);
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
