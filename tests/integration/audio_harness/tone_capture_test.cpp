#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <span>

namespace {

constexpr int sampleRate = 16000;
constexpr double toneFrequency = 440.0;

// Power of one frequency in the samples (Goertzel), normalised by length.
double powerAt(std::span<const float> samples, double frequency)
{
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / sampleRate);
    double previous = 0.0;
    double beforePrevious = 0.0;
    for (float sample : samples) {
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    return power / (double(samples.size()) * double(samples.size()));
}

double rms(std::span<const float> samples)
{
    double sum = 0.0;
    for (float sample : samples)
        sum += double(sample) * sample;
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

// A tone played into the test sink reaches the default source (the virtual
// microphone), and a recording of it through the sound server at 16 kHz mono
// float holds the tone.
TEST(AudioHarnessTest, AToneIntoTheTestSinkIsRecordedFromTheTestMicrophone)
{
    QTemporaryDir folder;
    const QString tone = folder.filePath("tone.wav");
    QProcess sox;
    sox.start("sox", {"-n", "-r", "48000", "-c", "1", "-b", "16", tone, "synth", "1.5", "sine",
                      QString::number(toneFrequency), "vol", "0.5"});
    ASSERT_TRUE(sox.waitForFinished(60000));
    ASSERT_EQ(sox.exitCode(), 0) << sox.readAllStandardError().toStdString();

    QProcess defaultSource;
    defaultSource.start("pactl", {"get-default-source"});
    ASSERT_TRUE(defaultSource.waitForFinished(20000));
    EXPECT_EQ(defaultSource.readAllStandardOutput().trimmed(), QByteArray("test_mic"));

    // parec records the default source; small fragments keep the samples
    // before the tone apart from the tone.
    QByteArray captured;
    QProcess recorder;
    QObject::connect(&recorder, &QProcess::readyReadStandardOutput, [&] { captured += recorder.readAllStandardOutput(); });
    recorder.start("parec", {"--format=float32le", "--rate=" + QString::number(sampleRate), "--channels=1",
                             "--latency-msec=50"});
    ASSERT_TRUE(recorder.waitForStarted(20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !captured.isEmpty(); }, 30000))
        << "nothing recorded: " << recorder.readAllStandardError().toStdString();
    const qsizetype beforeTone = captured.size();

    QProcess player;
    player.start("paplay", {"-d", "test_sink", tone});
    ASSERT_TRUE(player.waitForStarted(20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(player.exitCode(), 0) << player.readAllStandardError().toStdString();
    // Let the last of the tone through the monitor and the virtual source.
    const qsizetype afterTone = captured.size();
    EXPECT_TRUE(QTest::qWaitFor([&] { return captured.size() >= afterTone + sampleRate * qsizetype(sizeof(float)) / 2; }, 30000));
    recorder.terminate();
    ASSERT_TRUE(recorder.waitForFinished(20000));
    captured += recorder.readAllStandardOutput();
    // Stopped at any moment, the last sample may be cut.
    captured.chop(captured.size() % qsizetype(sizeof(float)));

    const std::span<const float> all(reinterpret_cast<const float *>(captured.constData()),
                                     captured.size() / sizeof(float));
    const std::span<const float> recorded = all.subspan(beforeTone / sizeof(float));
    ASSERT_GE(recorded.size(), std::size_t(sampleRate));

    // The loudest second of the recording holds the tone.
    std::span<const float> loudest = recorded.first(sampleRate);
    for (std::size_t start = 0; start + sampleRate <= recorded.size(); start += sampleRate / 10) {
        if (rms(recorded.subspan(start, sampleRate)) > rms(loudest))
            loudest = recorded.subspan(start, sampleRate);
    }
    EXPECT_GT(rms(loudest), 0.1);
    EXPECT_GT(powerAt(loudest, toneFrequency), 100.0 * powerAt(loudest, 1000.0));
    EXPECT_GT(powerAt(loudest, toneFrequency), 100.0 * powerAt(loudest, 220.0));
    // Before the tone the microphone heard silence.
    const std::span<const float> silence(reinterpret_cast<const float *>(captured.constData()), beforeTone / sizeof(float));
    EXPECT_LT(rms(silence), 0.01);
}

}
