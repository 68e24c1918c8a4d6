// A sound server that stands still, as one that hangs does: nothing the UI
// thread does waits for it. The device list answers at once, a recording that
// cannot start fails within its limit while the event loop keeps turning, and
// once the server answers again the next recording starts.
#include "app/audio/pactl_input_volume.h"
#include "support/wait_until.h"
#include "app/audio/level_stream.h"
#include "app/audio/pulse_audio_capture.h"
#include "app/audio/recording_service.h"
#include "app/audio/volume_controller.h"
#include "app/support/preference_keys.h"
#include "platform/detached.h"
#include "fakes/fake_clock.h"
#include "sound_server_test.h"
#include "support/coro.h"
#include "support/temp_preferences.h"

#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Filled in by startRecording below: done stays false until the start's co_await returns, so the
// test can tell a start that is still waiting from one that ended, and path stays empty when the
// start gave none.
struct StartOutcome
{
    bool done = false;
    std::optional<QString> path;
};

// Runs detached, so the event loop keeps turning while the start waits; outcome must outlive the
// task, as first does in the test body.
QCoro::Task<> startRecording(RecordingService &service, StartOutcome *outcome)
{
    auto start = service.startRecording(std::nullopt);
    outcome->path = co_await start;
    outcome->done = true;
}

// Catches SoundServerException so qWaitFor can poll it: false both while the server fails to list
// and while the list is empty.
bool listsDevices(AudioCapture &capture)
{
    try {
        return !capture.listDevices().devices.isEmpty();
    } catch (const SoundServerException &) {
        return false;
    }
}

class HungSoundServer : public audioserver::SoundServerTest
{
protected:
    testsupport::TempPreferences prefs;
    // Given to PulseAudioCapture, so its start limit passes only when the test advances it.
    fakes::FakeClock clock;
};

}

TEST_P(HungSoundServer, TheDeviceListAnswersAtOnceAndFollowsTheServerOnceItAnswers)
{
    server.pause();
    PulseAudioCapture capture(clock);
    // No listing came yet: that is a listing that failed, told at once.
    EXPECT_THROW(capture.listDevices(), SoundServerException);
    server.resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listsDevices(capture); }, soonLimitMs));
}

TEST_P(HungSoundServer, ARecordingThatCannotStartFailsWithinItsLimitAndTheNextOneRecords)
{
    runTask(prefs.store().setBool(prefkeys::autoMaximizeInputVolume.key(), false));
    PulseAudioCapture capture(clock);
    VolumeController volume{nullptr, std::make_unique<PactlInputVolume>()};
    RecordingService service{capture, volume, platform::Clock::system()};
    ASSERT_TRUE(QTest::qWaitFor([&] { return listsDevices(capture); }, soonLimitMs));

    server.pause();
    StartOutcome first;
    platform::startDetached(startRecording(service, &first), QStringLiteral("Recording start"));
    // A 50 ms timer that fires while the start is pending shows the event loop was not blocked by
    // it.
    bool ticked = false;
    QTimer::singleShot(50, [&] { ticked = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticked; }, soonLimitMs)) << "the event loop stood still";
    EXPECT_FALSE(first.done) << "a start against a server that stands still cannot have begun";

    // Moving the fake clock by startLimit lets the first start reach its limit and fail with
    // soundServerSilent.
    clock.advance(PulseAudioCapture::startLimit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.done; }, soonLimitMs)) << "the start outlived its limit";
    EXPECT_FALSE(first.path.has_value());
    EXPECT_EQ(service.failure(), RecordingFailure::soundServerSilent);
    EXPECT_FALSE(service.isRecording());
    const std::optional<QString> tried = service.currentPath();
    ASSERT_TRUE(tried.has_value());
    EXPECT_FALSE(QFileInfo::exists(*tried)) << "a start that failed left its file";

    // Resumed before the second start; runTask then waits for that start to return.
    server.resume();
    const std::optional<QString> second = runTask(service.startRecording(std::nullopt));
    ASSERT_TRUE(second.has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture.firstSamplesTime().has_value(); }, soonLimitMs))
        << "the server that answers again is not recorded";
    // Stopping hands back the same path the second start returned.
    EXPECT_EQ(runTask(service.stopRecording()), second);
}

ON_EACH_SOUND_SERVER(HungSoundServer);
