// A recording whose samples stop for a while: a sound server that stands
// still, or a source that delivers nothing for a moment, is not a lost
// microphone; a source that is gone, or one silent far longer than any stall,
// is.
#include "app/audio/pulse_audio_capture.h"
#include "support/wait_until.h"
#include "app/audio/sound_file.h"
#include "fakes/fake_clock.h"
#include "sound_server_test.h"
#include "support/coro.h"
#include "support/log_capture.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using audioserver::PrivateSoundServer;
using namespace std::chrono_literals;

namespace {

class RecordingStall : public audioserver::SoundServerTest
{
protected:
    void SetUp() override
    {
        SoundServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        capture = std::make_unique<PulseAudioCapture>(clock);
    }

    void TearDown() override { capture.reset(); }

    // The number of the source whose label holds `name`, once it is listed.
    std::optional<int> numberOf(const QString &name)
    {
        std::optional<int> number;
        QTest::qWaitFor(
            [&] {
                try {
                    for (const CaptureDevice &device : capture->listDevices().devices)
                        if (device.name.contains(name))
                            number = device.number;
                } catch (const SoundServerException &) {
                    // Not listed yet.
                }
                return number.has_value();
            },
            10000);
        return number;
    }

    // Records the source whose label holds `name` until its samples flow.
    void record(const QString &name)
    {
        const std::optional<int> number = numberOf(name);
        ASSERT_TRUE(number.has_value());
        runTask(capture->start(*number, path));
        ASSERT_TRUE(QTest::qWaitFor([&] { return frames() > AudioCapture::sampleRate / 10; }, soonLimitMs));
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

    QString path = dir.filePath(QStringLiteral("recording.wav"));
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

TEST_P(RecordingStall, ARecordingGoesOnThroughAStallAndKeepsItsSamples)
{
    const Stall stalls[] = {
        {"the sound server stands still", [](PrivateSoundServer &s) { s.pause(); },
         [](PrivateSoundServer &s) { s.resume(); }},
        {"the source delivers nothing for a while", [](PrivateSoundServer &s) { ASSERT_TRUE(s.holdMicrophone(true)); },
         [](PrivateSoundServer &s) { ASSERT_TRUE(s.holdMicrophone(false)); }},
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
        // The server's answer may come before or after the samples do; what
        // must hold is that the recording goes on with them.
        ASSERT_TRUE(QTest::qWaitFor([&] { return frames() > atStall + AudioCapture::sampleRate / 2; }, soonLimitMs))
            << "no samples after the stall";

        EXPECT_EQ(interrupted.count(), 0);
        EXPECT_TRUE(capture->isRunning());
        capture->stop();
        EXPECT_FALSE(logged(QStringLiteral("dropped")));
    }
}

TEST_P(RecordingStall, ASourceSilentFarLongerThanAnyStallIsLost)
{
    ASSERT_NO_FATAL_FAILURE(record(QStringLiteral("private_mic")));
    QSignalSpy interrupted(capture.get(), &AudioCapture::interrupted);
    ASSERT_TRUE(server.holdMicrophone(true));
    ASSERT_TRUE(stallNoticed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return logged(QStringLiteral("the sound server still has it")); }, soonLimitMs));
    EXPECT_EQ(interrupted.count(), 0);

    clock.advance(PulseAudioCapture::silenceLimit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return interrupted.count() == 1; }, soonLimitMs));
    EXPECT_EQ(interrupted.at(0).at(0).value<AudioCapture::Interruption>(), AudioCapture::Interruption::deviceLost);
    EXPECT_FALSE(capture->isRunning());
    EXPECT_GT(frames(), 0) << "what was recorded before is kept";
}

TEST_P(RecordingStall, ASourceThatIsRemovedEndsTheRecordingAsLost)
{
    const std::optional<QString> module = server.addMicrophone(QStringLiteral("going_mic"));
    ASSERT_TRUE(module.has_value());
    ASSERT_NO_FATAL_FAILURE(record(QStringLiteral("going_mic")));
    QSignalSpy interrupted(capture.get(), &AudioCapture::interrupted);

    ASSERT_TRUE(server.pactl({QStringLiteral("unload-module"), *module}));
    // No more than a stall passes on the recorder's clock.
    clock.advance(PulseAudioCapture::stallLimit * 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return interrupted.count() == 1; }, soonLimitMs)) << "the recording went on";
    EXPECT_EQ(interrupted.at(0).at(0).value<AudioCapture::Interruption>(), AudioCapture::Interruption::deviceLost);
    EXPECT_FALSE(capture->isRunning());
    EXPECT_GT(frames(), 0) << "what was recorded before is kept";
}

TEST_P(RecordingStall, AWallClockSetForwardOrBackNeitherEndsNorBlindsTheStallCheck)
{
    // A day either way while the source is silent: a machine suspended and
    // resumed, or a clock set by hand.
    for (const int days : {1, -1}) {
        SCOPED_TRACE(days);
        log.lines.clear();
        ASSERT_NO_FATAL_FAILURE(record(QStringLiteral("private_mic")));
        QSignalSpy interrupted(capture.get(), &AudioCapture::interrupted);

        ASSERT_TRUE(server.holdMicrophone(true));
        clock.setNow(clock.now().addDays(days));
        // The stall is noticed as any other: the server is asked first.
        ASSERT_TRUE(stallNoticed()) << "the jump ended the recording or blinded the stall check";
        EXPECT_EQ(interrupted.count(), 0);
        EXPECT_TRUE(capture->isRunning());

        // The silence limit still holds.
        clock.advance(PulseAudioCapture::silenceLimit);
        ASSERT_TRUE(QTest::qWaitFor([&] { return interrupted.count() == 1; }, soonLimitMs));
        ASSERT_TRUE(server.holdMicrophone(false));
    }
}

TEST_P(RecordingStall, AStreamTheServerEndsBeforeItsFirstSamplesIsLost)
{
    const std::optional<int> number = numberOf(QStringLiteral("private_mic"));
    ASSERT_TRUE(number.has_value());
    // A suspended source lets the stream open but sends it nothing.
    suspendSource(server, "1");
    runTask(capture->start(*number, path));
    QSignalSpy interrupted(capture.get(), &AudioCapture::interrupted);
    EXPECT_FALSE(capture->firstSamplesTime().has_value());

    // The server goes: its source list says nothing more, the stream is ended.
    server.stop();

    // No time passes on the recorder's clock: the ended stream alone tells.
    ASSERT_TRUE(QTest::qWaitFor([&] { return interrupted.count() == 1; }, soonLimitMs)) << "the recording still runs";
    EXPECT_EQ(interrupted.at(0).at(0).value<AudioCapture::Interruption>(), AudioCapture::Interruption::deviceLost);
    EXPECT_FALSE(capture->isRunning());
    EXPECT_FALSE(capture->firstSamplesTime().has_value());
}

ON_EACH_SOUND_SERVER(RecordingStall);

