#include "app/audio/voice_detector.h"
#include "platform/exception.h"
#include "test_audio.h"
#include "support/coro.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace {

std::vector<float> concat(std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> out;
    for (const auto &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

class VoiceCheckTest : public ::testing::Test
{
protected:
    QString write(const QString &name, const std::vector<float> &samples, int rate = 16000, int channels = 1)
    {
        const QString path = dir.filePath(name);
        testaudio::writeWav(path, samples, rate, channels);
        return path;
    }
    QTemporaryDir dir;
};

}

TEST(SimpleVAD, ScoresFramesByEnergyCentroidAndZeroCrossings)
{
    // Expected raw scores: 0.6 eN + 0.3 min(c/2000, 1) + 0.1 min(z/0.1, 1).
    struct Case { const char *name; std::vector<float> frame; double low, high; };
    const Case cases[] = {
        {"silence", std::vector<float>(1536, 0.0f), 0.0, 0.0},
        // 3 kHz: loud, centroid above 2 kHz, 0.375 crossings per sample.
        {"loud high tone", testaudio::sine(3000, 0.5, 1536), 1.0, 1.0},
        // 200 Hz: loud, 0.025 crossings per sample (0.025); the zero-padded frame
        // leaks into high bins, which lifts the centroid to about 930 Hz (0.14).
        {"loud low tone", testaudio::sine(200, 0.5, 1536), 0.75, 0.78},
        // Quiet noise stays below the energy threshold: only centroid and crossings count.
        {"quiet noise", testaudio::noise(0.005, 1536), 0.39, 0.40},
        // A constant frame has no crossings; its padded edge gives a centroid near 770 Hz.
        {"DC at the threshold", std::vector<float>(1536, 0.01f), 0.10, 0.13},
        {"DC just above it", std::vector<float>(1536, 0.0101f), 0.70, 0.73},
    };
    for (const Case &c : cases) {
        SimpleVAD vad;
        const double score = vad(c.frame, 16000);
        EXPECT_GE(score, c.low - 1e-9) << c.name;
        EXPECT_LE(score, c.high + 1e-9) << c.name;
    }
}

TEST(SimpleVAD, AveragesTheLastEightScores)
{
    SimpleVAD vad;
    const auto loud = testaudio::sine(3000, 0.5, 1536);
    const std::vector<float> silent(1536, 0.0f);
    EXPECT_DOUBLE_EQ(vad(loud, 16000), 1.0);
    EXPECT_DOUBLE_EQ(vad(silent, 16000), 0.5);
    for (int i = 0; i < 6; ++i)
        vad(silent, 16000);
    EXPECT_DOUBLE_EQ(vad.history().front(), 1.0);
    EXPECT_EQ(vad.history().size(), 8u);
    // The ninth frame pushes the loud one out.
    EXPECT_DOUBLE_EQ(vad(silent, 16000), 0.0);
    EXPECT_EQ(vad.history().size(), 8u);
}

TEST(SimpleVAD, ResamplesLinearlyTo16kHz)
{
    struct Case { int rate; size_t inputLength; size_t outputLength; };
    const Case cases[] = {{48000, 1536, 512}, {44100, 1536, 557}, {8000, 1536, 3072}, {22050, 3, 2}, {16000, 10, 10}};
    for (const Case &c : cases)
        EXPECT_EQ(SimpleVAD::resample(std::vector<float>(c.inputLength, 1.0f), c.rate).size(), c.outputLength) << c.rate;

    // Upsampling a ramp interpolates between neighbours and repeats the last sample.
    const std::vector<float> ramp = {0.0f, 1.0f, 2.0f, 3.0f};
    EXPECT_EQ(SimpleVAD::resample(ramp, 8000), (std::vector<float>{0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.0f}));
    // Downsampling takes every third sample.
    EXPECT_EQ(SimpleVAD::resample(std::vector<float>{0, 1, 2, 3, 4, 5}, 48000), (std::vector<float>{0.0f, 3.0f}));
}

TEST(SimpleVAD, CentroidMatchesADirectFourierTransform)
{
    // The centroid over bins 0..N/2 of the frame zero-padded to N = 2048.
    auto direct = [](const std::vector<float> &frame) {
        const int n = 2048;
        double weighted = 0.0, total = 0.0;
        for (int k = 0; k <= n / 2; ++k) {
            double re = 0.0, im = 0.0;
            for (size_t t = 0; t < frame.size(); ++t) {
                re += frame[t] * std::cos(2.0 * std::numbers::pi * k * double(t) / n);
                im -= frame[t] * std::sin(2.0 * std::numbers::pi * k * double(t) / n);
            }
            const double magnitude = std::hypot(re, im);
            weighted += k * 16000.0 / n * magnitude;
            total += magnitude;
        }
        return weighted / total;
    };
    for (const auto &frame : {testaudio::sine(200, 0.5, 1536), testaudio::noise(0.3, 1536)}) {
        SimpleVAD vad;
        EXPECT_NEAR(vad.spectralCentroid(frame), direct(frame), 0.5);
    }
}

TEST(SimpleVAD, FindsTheCentroidOfAToneAndIgnoresSamplesPast2048)
{
    SimpleVAD vad;
    // 1000 Hz falls exactly on bin 128 of a 2048-point FFT.
    EXPECT_NEAR(vad.spectralCentroid(testaudio::sine(1000, 0.5, 2048)), 1000.0, 1.0);
    // Only the first 2048 samples count: a loud tail past them changes nothing.
    auto longer = concat({testaudio::sine(1000, 0.5, 2048), testaudio::sine(6000, 0.9, 2048)});
    EXPECT_NEAR(vad.spectralCentroid(longer), 1000.0, 1.0);
    EXPECT_EQ(vad.spectralCentroid(std::vector<float>(1536, 0.0f)), 0.0);
    EXPECT_EQ(vad.spectralCentroid(std::vector<float>{0.7f}), 0.0);
    EXPECT_EQ(SimpleVAD::zeroCrossingRate(std::vector<float>{1, -1, -1, 1}), 0.5);
    EXPECT_DOUBLE_EQ(SimpleVAD::calculateRmsEnergy(std::vector<float>{3, -4, 0, 0}), 2.5);
}

TEST_F(VoiceCheckTest, DecidesSpeechForWholeFiles)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> stereoCancelling;
    std::vector<float> stereoSame;
    for (float s : testaudio::sine(3000, 0.5, 16000)) {
        stereoCancelling.insert(stereoCancelling.end(), {s, -s});
        stereoSame.insert(stereoSame.end(), {s, s});
    }
    struct Case { const char *name; std::vector<float> samples; int rate; int channels; bool speech; };
    const Case cases[] = {
        {"silence", std::vector<float>(32000, 0.0f), 16000, 1, false},
        {"low noise", testaudio::noise(0.005, 32000), 16000, 1, false},
        {"quiet hum", testaudio::sine(150, 0.005, 32000), 16000, 1, false},
        {"loud noise", testaudio::noise(0.3, 32000), 16000, 1, true},
        // The first frame's score stands alone; later ones are means over 8 frames.
        {"one loud frame at the start", concat({testaudio::noise(0.3, 1536), std::vector<float>(16000, 0.0f)}), 16000,
         1, true},
        {"one loud frame after silence",
         concat({std::vector<float>(15360, 0.0f), testaudio::noise(0.3, 1536), std::vector<float>(16000, 0.0f)}), 16000,
         1, false},
        // Shorter than one frame: padded with zeros and scored once.
        {"short loud burst", testaudio::noise(0.3, 300), 16000, 1, true},
        {"empty", {}, 16000, 1, false},
        {"48 kHz loud noise", testaudio::noise(0.3, 96000), 48000, 1, true},
        {"8 kHz silence", std::vector<float>(16000, 0.0f), 8000, 1, false},
        {"stereo that cancels out", stereoCancelling, 16000, 2, false},
        {"stereo tone", stereoSame, 16000, 2, true},
        {"not-a-number samples", std::vector<float>(32000, nan), 16000, 1, false},
    };
    int index = 0;
    for (const Case &c : cases) {
        const QString path = write(QStringLiteral("case%1.wav").arg(index++), c.samples, c.rate, c.channels);
        EXPECT_EQ(runTask(hasSpeech(path)), c.speech) << c.name;
    }
}

TEST_F(VoiceCheckTest, TwoSpeechFramesInEightAreNotEnough)
{
    // Each loud frame scores 1, the silent ones 0: the running mean peaks at 2/2
    // only when the loud frames come first, so put silence before them.
    auto samples = concat({std::vector<float>(1536 * 8, 0.0f), testaudio::noise(0.3, 1536 * 2),
                           std::vector<float>(1536 * 8, 0.0f)});
    EXPECT_NEAR(speechProbability(write("two.wav", samples)), 2.0 / 8.0, 1e-6);
    EXPECT_FALSE(runTask(hasSpeech(dir.filePath("two.wav"))));
}

TEST_F(VoiceCheckTest, AnUnreadableFileIsNoSpeech)
{
    EXPECT_FALSE(runTask(hasSpeech(dir.filePath("missing.wav"))));
    EXPECT_THROW(speechProbability(dir.filePath("missing.wav")), Exception);
}
