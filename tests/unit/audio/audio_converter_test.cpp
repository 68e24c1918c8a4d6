/*
 * Tests AudioResampler::convertFloat32ToInt16File, which writes a 16-bit PCM WAV copy of a WAV
 * file to a given path and returns that path. Inputs are written with the testaudio helpers or
 * built byte by byte. Outputs are checked by reading their raw header fields and data chunk. The
 * tests cover sample clamping, files already in 16-bit passing through unchanged, chunks the
 * reader must skip, unreadable input (no answer, no output) and write failures (a
 * RecordingFileException, no output).
 */
#include "app/audio/audio_capture.h"
#include "app/audio/audio_converter.h"
#include "test_audio.h"
#include "support/coro.h"
#include "support/file_size_limit.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Each test gets its own temporary directory, removed together with the fixture.
class AudioConverterTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// The 16-bit samples of a converted file, straight from its data chunk.
std::vector<int16_t> pcmSamples(const QByteArray &bytes)
{
    // Takes the first occurrence of the bytes "data" as the data chunk's id; its size follows at
    // +4 and the samples at +8.
    const int data = bytes.indexOf("data");
    const quint32 size = testaudio::le32(bytes, data + 4);
    // The chunk size is in bytes, two per 16-bit sample.
    std::vector<int16_t> out(size / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(testaudio::le16(bytes, data + 8 + static_cast<int>(i) * 2));
    return out;
}

// A float WAV written by hand with an odd-sized chunk (and its pad byte)
// between the format and the data.
QByteArray floatWavWithOddChunk(const std::vector<float> &samples, int rate)
{
    auto u32 = [](quint32 v) { QByteArray b(4, 0); qToLittleEndian(v, b.data()); return b; };
    auto u16 = [](quint16 v) { QByteArray b(2, 0); qToLittleEndian(v, b.data()); return b; };
    // Format 3 is IEEE float: one channel and four bytes per sample, so the byte rate is rate * 4
    // and the block align is 4.
    QByteArray fmt = u16(3) + u16(1) + u32(rate) + u32(rate * 4) + u16(4) + u16(32);
    // A five-byte chunk body: RIFF pads chunks to an even size, so a zero byte follows it and the
    // reader must skip six bytes, not five.
    QByteArray list = QByteArray("INFOx");
    QByteArray data(reinterpret_cast<const char *>(samples.data()), static_cast<int>(samples.size() * 4));
    QByteArray body = "WAVE" + QByteArray("fmt ") + u32(fmt.size()) + fmt + "LIST" + u32(list.size()) + list
                      + QByteArray(1, 0) + "data" + u32(data.size()) + data;
    // The RIFF size counts everything after its own field: the WAVE id and all the chunks.
    return "RIFF" + u32(body.size()) + body;
}

}

TEST_F(AudioConverterTest, WritesA16BitPcmWavWithCorrectHeaderAndClampedSamples)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float in; int16_t out; };
    // Samples scale by 32768 and clamp to the int16 range. So 0.5 gives 16384, 1.0 would give
    // 32768 and clamps to 32767, and -1.0 gives -32768 exactly. NaN becomes 0 and the infinities
    // clamp to the two ends.
    const Case cases[] = {{0.0f, 0}, {0.5f, 16384}, {-0.5f, -16384}, {1.0f, 32767}, {-1.0f, -32768},
                          {1.5f, 32767}, {-2.0f, -32768}, {nan, 0}, {inf, 32767}, {-inf, -32768}};
    // Stereo at 44.1 kHz: the header must follow the file's own channels and rate.
    std::vector<float> interleaved;
    for (const Case &c : cases) {
        interleaved.push_back(c.in);
        // The second channel is a constant 0.25, so each of its output samples must be 8192, and
        // any channel mix-up shows.
        interleaved.push_back(0.25f);
    }
    testaudio::writeWav(path("in.wav"), interleaved, 44100, 2);

    const auto result = runTask(AudioResampler::convertFloat32ToInt16File(path("in.wav"), path("out.wav")));
    ASSERT_EQ(result, path("out.wav"));

    const QByteArray bytes = testaudio::readBytes(path("out.wav"));
    EXPECT_EQ(bytes.left(4), "RIFF");
    // The RIFF size is the file size minus the eight bytes of the RIFF id and the size field.
    EXPECT_EQ(testaudio::le32(bytes, 4), quint32(bytes.size() - 8));
    EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(testaudio::le32(bytes, 16), 16u);
    EXPECT_EQ(testaudio::le16(bytes, 20), 1);          // PCM
    EXPECT_EQ(testaudio::le16(bytes, 22), 2);          // channels
    EXPECT_EQ(testaudio::le32(bytes, 24), 44100u);     // rate
    EXPECT_EQ(testaudio::le32(bytes, 28), 44100u * 4); // byte rate
    EXPECT_EQ(testaudio::le16(bytes, 32), 4);          // block align
    EXPECT_EQ(testaudio::le16(bytes, 34), 16);         // bits
    const std::vector<int16_t> samples = pcmSamples(bytes);
    // One output sample per input sample: no channel is dropped or mixed down.
    ASSERT_EQ(samples.size(), interleaved.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(samples[2 * i], cases[i].out) << "input " << cases[i].in;
        EXPECT_EQ(samples[2 * i + 1], 8192);
    }
}

TEST_F(AudioConverterTest, CopiesAFileThatIsAlready16BitUnchanged)
{
    testaudio::writeWav(path("in.wav"), testaudio::sine(440, 0.5, 1000), 16000, 1, SoundFile::Sample::Int16);
    ASSERT_EQ(runTask(AudioResampler::convertFloat32ToInt16File(path("in.wav"), path("out.wav"))), path("out.wav"));
    // The output must be byte-identical to the input.
    EXPECT_EQ(testaudio::readBytes(path("out.wav")), testaudio::readBytes(path("in.wav")));
}

TEST_F(AudioConverterTest, ReadsPastAnOddSizedChunk)
{
    const std::vector<float> samples = {0.5f, -0.5f, 0.25f};
    QFile file(path("odd.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(floatWavWithOddChunk(samples, 16000));
    file.close();

    ASSERT_EQ(runTask(AudioResampler::convertFloat32ToInt16File(path("odd.wav"), path("out.wav"))), path("out.wav"));
    // 0.5, -0.5 and 0.25 become 16384, -16384 and 8192, which only holds if the data chunk is
    // found after the padded chunk.
    EXPECT_EQ(pcmSamples(testaudio::readBytes(path("out.wav"))), (std::vector<int16_t>{16384, -16384, 8192}));
}

TEST_F(AudioConverterTest, AFailedConversionAnswersNothingAndLeavesNoOutput)
{
    QFile garbage(path("garbage.wav"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // A RIFF/WAVE header followed by bytes that form no valid chunk.
    garbage.write("RIFF....WAVEnot really audio");
    garbage.close();
    testaudio::writeWav(path("in.wav"), testaudio::sine(440, 0.5, 1000), 16000);

    struct Case { QString input; QString output; };
    const Case cases[] = {
        {path("missing.wav"), path("out1.wav")},
        {path("garbage.wav"), path("out2.wav")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(runTask(AudioResampler::convertFloat32ToInt16File(c.input, c.output)), std::nullopt) << c.input.toStdString();
        // A failure must not leave a partial or empty output file.
        EXPECT_FALSE(QFile::exists(c.output));
    }
}

// Not a recording without speech: the disk or the folder said no.
TEST_F(AudioConverterTest, ACopyThatCannotBeWrittenIsAFileFailureAndLeavesNoOutput)
{
    testaudio::writeWav(path("in.wav"), testaudio::sine(440, 0.5, 16000), 16000);
    struct Case
    {
        const char *name;
        QString output;
        rlim_t fileSizeLimit;
    };
    const Case cases[] = {
        {"no such folder", path("no-such-folder/out.wav"), RLIM_INFINITY},
        {"disk full half-way", path("out.wav"), 4096},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A file size limit for this case, held for the loop body. RLIM_INFINITY leaves writes
        // unlimited, so the first case fails only on the missing folder, while 4096 bytes stops
        // the second write part-way.
        const testsupport::FileSizeLimit limit(c.fileSizeLimit);
        // Unlike an unreadable input, a failed write throws instead of returning no answer.
        EXPECT_THROW(runTask(AudioResampler::convertFloat32ToInt16File(path("in.wav"), c.output)), RecordingFileException);
        EXPECT_FALSE(QFile::exists(c.output));
    }
}
