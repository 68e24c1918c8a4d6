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

QByteArray withU32At(QByteArray bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
    return bytes;
}

const BrokenWav brokenWavs[] = {
    {"35-byte header cut in its format", localenginetest::wavBytes(100).left(35)},
    {"sample rate of 1 Hz", localenginetest::wavBytes(16000, 1, 1)},
    {"samples past the end of the file", localenginetest::wavBytes(100).left(100)},
    {"no samples chunk", localenginetest::wavBytes(0).left(36)},
    {"no channels", withU32At(localenginetest::wavBytes(100), 22, 0)},
    {"not a WAV file", QByteArray("RIFF....WAVEnot really audio")},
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
