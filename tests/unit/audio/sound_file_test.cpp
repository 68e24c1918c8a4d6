#include "app/audio/audio_converter.h"
#include "app/audio/sound_file.h"
#include "app/audio/voice_detector.h"
#include "platform/exception.h"
#include "support/coro.h"
#include "unit/local_engine/local_engine_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Inputs found by fuzzing the readers. Each is refused by its header before
// libsndfile decodes it: the first made libsndfile hang, the 1 Hz one made the
// 16-bit conversion and the voice check resample for minutes.
struct BrokenWav
{
    const char *name;
    QByteArray bytes;
};

// A 16 kHz mono WAV whose format chunk names no channels.
QByteArray withoutChannels()
{
    QByteArray bytes = localenginetest::wavBytes(100);
    bytes[22] = 0;
    bytes[23] = 0;
    return bytes;
}

const BrokenWav brokenWavs[] = {
    {"35-byte header cut in its format", localenginetest::wavBytes(100).left(35)},
    {"sample rate of 1 Hz", localenginetest::wavBytes(16000, 1, 1)},
    {"samples past the end of the file", localenginetest::wavBytes(100).left(100)},
    {"no samples chunk", localenginetest::wavBytes(0).left(36)},
    {"no channels", withoutChannels()},
    {"not a WAV file", QByteArray("RIFF....WAVEnot really audio")},
    {"chunk of 4 GiB after the samples", localenginetest::wavWithEndlessChunk()},
};

TEST(SoundFile, RefusesBrokenHeadersBeforeDecoding)
{
    QTemporaryDir dir;
    int index = 0;
    for (const BrokenWav &wav : brokenWavs) {
        SCOPED_TRACE(wav.name);
        const QString path = dir.filePath(QStringLiteral("broken%1.wav").arg(index++));
        localenginetest::writeFile(path, wav.bytes);
        EXPECT_THROW(SoundFile::openForReading(path), Exception);
        EXPECT_THROW(speechProbability(path), Exception);
        EXPECT_EQ(runTask(AudioResampler::convertFloat32ToInt16File(path, dir.filePath("out.wav"))), std::nullopt);
    }
}

}
