// A recording whose samples stop for a while: a sound server that stands
// still, or a source that delivers nothing for a moment, is not a lost
// microphone; a source that is gone, or one silent far longer than any stall,
// is.
#include "app/audio/pulse_audio_capture.h"
#include "app/audio/sound_file.h"
#include "fakes/fake_clock.h"
#include "private_sound_server.h"
#include "support/log_capture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using audioserver::PrivateSoundServer;
using namespace std::chrono_literals;

namespace {

class RecordingStall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PrivateSoundServer::available())
            GTEST_SKIP() << "needs PulseAudio";
        ASSERT_TRUE(server.start());
        capture = std::make_unique<PulseAudioCapture>(clock);
    }

    void TearDown() override { capture.reset(); }

    // Records the source whose label holds `name` until its samples flow.
    void record(const QString &name)
    {
        std::optional<int> number;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const CaptureDevice &device : capture->listDevices())
                    if (device.name.contains(name))
                        number = device.number;
                return number.has_value();
            },
            10000));
        capture->start(*number, path);
        ASSERT_TRUE(QTest::qWaitFor([&] { return frames() > AudioCapture::sampleRate / 10; }, 10000));
    }

    int64_t frames() const { return SoundFile::openForReading(path).frames(); }

    bool logged(const QString &text) const { return log.lines.join('\n').contains(text); }

    // Moves the clock on, a stall at a time, until the recorder asks the
    // sound server for its silent source.
    bool stallNoticed()
    {
        return QTest::qWaitFor(
            [&] {
                clock.advance(PulseAudioCapture::stallLimit / 2);
                return logged(QStringLiteral("asking the sound server"));
            },
            5000);
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("recording.wav"));
    PrivateSoundServer server{dir.filePath(QStringLiteral("pulse"))};
    fakes::FakeClock clock;
    testsupport::LogCapture log;
    std::unique_ptr<PulseAudioCapture> capture;
};

struct Stall
{
    const char *what;
    std::function<void(PrivateSoundServer &)> begin;
    std::function<void(PrivateSoundServer &)> end;
};

void suspendSource(PrivateSoundServer &server, const char *on)
{
    ASSERT_TRUE(server.pactl({QStringLiteral("suspend-source"), QStringLiteral("private_mic"), QLatin1String(on)}));
}

}

TEST_F(RecordingStall, ARecordingGoesOnThroughAStallAndKeepsItsSamples)
{
    const Stall stalls[] = {
        {"the sound server stands still", [](PrivateSoundServer &s) { s.pause(); },
         [](PrivateSoundServer &s) { s.resume(); }},
        {"the source delivers nothing for a while", [](PrivateSoundServer &s) { suspendSource(s, "1"); },
         [](PrivateSoundServer &s) { suspendSource(s, "0"); }},
    };
    for (const Stall &stall : stalls) {
        SCOPED_TRACE(stall.what);
        log.lines.clear();
        ASSERT_NO_FATAL_FAILURE(record(QStringLiteral("private_mic")));
        QSignalSpy interrupted(capture.get(), &AudioCapture::interrupted);

        stall.begin(server);
        ASSERT_TRUE(stallNoticed());
        const int64_t atStall = frames();
        stall.end(server);
        ASSERT_TRUE(QTest::qWaitFor([&] { return logged(QStringLiteral("the sound server still has it")); }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return frames() > atStall + AudioCapture::sampleRate / 2; }, 10000))
            << "no samples after the stall";

        EXPECT_EQ(interrupted.count(), 0);
        EXPECT_TRUE(capture->isRunning());
        capture->stop();
        EXPECT_FALSE(logged(QStringLiteral("dropped")));
    }
}

TEST_F(RecordingStall, ASourceSilentFarLongerThanAnyStallIsLost)
{
    ASSERT_NO_FATAL_FAILURE(record(QStringLiteral("private_mic")));
    QSignalSpy interrupted(capture.get(), &AudioCapture::interrupted);
    suspendSource(server, "1");
    ASSERT_TRUE(stallNoticed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return logged(QStringLiteral("the sound server still has it")); }, 10000));
    EXPECT_EQ(interrupted.count(), 0);

    clock.advance(PulseAudioCapture::silenceLimit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return interrupted.count() == 1; }, 10000));
    EXPECT_EQ(interrupted.at(0).at(0).value<AudioCapture::Interruption>(), AudioCapture::Interruption::deviceLost);
    EXPECT_FALSE(capture->isRunning());
    EXPECT_GT(frames(), 0) << "what was recorded before is kept";
}

TEST_F(RecordingStall, ASourceThatIsRemovedEndsTheRecordingAsLost)
{
    const std::optional<QString> module = server.addMicrophone(QStringLiteral("going_mic"));
    ASSERT_TRUE(module.has_value());
    ASSERT_NO_FATAL_FAILURE(record(QStringLiteral("going_mic")));
    QSignalSpy interrupted(capture.get(), &AudioCapture::interrupted);

    ASSERT_TRUE(server.pactl({QStringLiteral("unload-module"), *module}));
    // No more than a stall passes on the recorder's clock.
    clock.advance(PulseAudioCapture::stallLimit * 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return interrupted.count() == 1; }, 10000)) << "the recording went on";
    EXPECT_EQ(interrupted.at(0).at(0).value<AudioCapture::Interruption>(), AudioCapture::Interruption::deviceLost);
    EXPECT_FALSE(capture->isRunning());
    EXPECT_GT(frames(), 0) << "what was recorded before is kept";
}
