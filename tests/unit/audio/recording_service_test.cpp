/*
 * Exercises RecordingService against a fake audio capture, a fake clock and a VolumeController
 * whose fake command records every volume read and set. Each test drives startRecording and
 * stopRecording through runTask, then checks the capture fake's starts and finished files, the
 * command's sets and reads, and the service's state. Volume work can still be pending when a call
 * returns, so tests call settleVolume before comparing sets. Levels appear only as the fake clock
 * is advanced, in 50 ms ticks.
 */
#include "app/support/preference_keys.h"
#include "app/audio/level_stream.h"
#include "app/audio/recording_service.h"
#include "app/audio/volume_controller.h"
#include "fake_input_volume_command.h"
#include "fakes/fake_audio_capture.h"
#include "fakes/fake_clock.h"
#include "platform/detached.h"
#include "platform/folders.h"
#include "platform/method_channel.h"
#include "platform/preferences.h"
#include "support/coro.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::Preferences;

namespace {

class RecordingServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Preferences live in a file inside the per-test temporary folder, so a volume setting
        // written by one test never reaches another.
        Preferences::setInstance(std::make_unique<Preferences>(dir.filePath("prefs.json")));
        auto owned = std::make_unique<FakeInputVolumeCommand>();
        // The controller owns the fake command, so this raw pointer stays valid only while volume
        // lives.
        command = owned.get();
        // 40 is the volume read before a raise; tests expect it written back after the raise to
        // 100.
        command->volume = 40;
        // With a null messenger, every volume read and set in these tests lands on the fake
        // command.
        volume = std::make_unique<VolumeController>(nullptr, std::move(owned));
        service = std::make_unique<RecordingService>(capture, *volume, clock);
    }
    void settleVolume() { runTask(volume->waitUntilIdle()); }

    QTemporaryDir dir;
    fakes::FakeAudioCapture capture;
    fakes::FakeClock clock;
    FakeInputVolumeCommand *command = nullptr;
    std::unique_ptr<VolumeController> volume;
    std::unique_ptr<RecordingService> service;
};

}

TEST(RecordingLevel, IsLinearInDecibelsBetweenMinus45AndZero)
{
    // Level is (db + 45) / 45 clamped to [0, 1]. For example, -22.5 gives 22.5 / 45 = 0.5 and -9
    // gives 36 / 45 = 0.8. Values at or below -45, and NaN, give 0; values above 0 give 1.
    const std::pair<double, double> cases[] = {{-160, 0}, {-60, 0}, {-45, 0}, {-22.5, 0.5}, {-9, 0.8}, {0, 1}, {3, 1}, {NAN, 0}};
    for (const auto &[db, level] : cases)
        EXPECT_DOUBLE_EQ(RecordingService::levelFromDb(db), level) << db;
}

TEST_F(RecordingServiceTest, RecordsIntoANewFileInThePrivateFolderAndOpensTheRightDevice)
{
    struct Case { std::optional<AudioDevice> device; int number; };
    // Only a device id that reads as a number, such as "3", opens that number. No device, or an id
    // such as "usb-1", opens -1.
    const Case cases[] = {{std::nullopt, -1}, {AudioDevice{"3", "USB", "1"}, 3}, {AudioDevice{"usb-1", "USB", "1"}, -1}};
    for (const Case &c : cases) {
        const auto path = runTask(service->startRecording(c.device));
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(QFileInfo(*path).absolutePath(), QDir(platform::folders::recordings()).absolutePath());
        // The file name carries the fake clock's milliseconds at the start.
        EXPECT_EQ(QFileInfo(*path).fileName(), QStringLiteral("recording_%1.wav").arg(clock.now().toMSecsSinceEpoch()));
        EXPECT_EQ(capture.starts.last().number, c.number);
        EXPECT_EQ(service->currentDevice(), c.device);
        EXPECT_EQ(runTask(service->stopRecording()), path);
        // Advancing a second gives the next case a different file name.
        clock.advance(1000ms);
    }
}

TEST_F(RecordingServiceTest, RaisesTheVolumeOnlyWhenAllowedAndRestoresItOnce)
{
    // No stored preference behaves like true: the volume is raised by default.
    for (const std::optional<bool> allowed : {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)}) {
        command->sets.clear();
        if (allowed)
            runTask(Preferences::instance().setBool(prefkeys::autoMaximizeInputVolume.key(), *allowed));
        const auto path = runTask(service->startRecording(std::nullopt));
        EXPECT_EQ(service->volumeMaximized(), allowed.value_or(true));
        // Two stops in a row: the same path, one restore.
        EXPECT_EQ(runTask(service->stopRecording()), path);
        EXPECT_EQ(runTask(service->stopRecording()), path);
        settleVolume();
        // Two empty lists are not compared: Qt 6.4 hands their null data to
        // memcmp, which the sanitized run refuses.
        if (allowed.value_or(true))
            EXPECT_EQ(command->sets, (QList<int>{100, 40}));
        else
            EXPECT_TRUE(command->sets.isEmpty());
        clock.advance(1000ms);
    }
}

TEST_F(RecordingServiceTest, AFailedStartLeavesNothingRecordingAndPutsTheVolumeBack)
{
    // The expected sets below show that the raise made before opening the device is still undone
    // when the open fails.
    capture.startFailure = "device busy";
    EXPECT_EQ(runTask(service->startRecording(std::nullopt)), std::nullopt);
    EXPECT_FALSE(service->isRecording());
    EXPECT_FALSE(service->volumeMaximized());
    EXPECT_FALSE(capture.isRunning());
    settleVolume();
    EXPECT_EQ(command->sets, (QList<int>{100, 40}));

    // No level flows after a failed start.
    QSignalSpy levels(service->amplitudeStream(), &LevelStream::value);
    // 200 ms spans four 50 ms ticks, so any level timer left running would have published.
    clock.advance(200ms);
    EXPECT_EQ(levels.count(), 0);
}

TEST_F(RecordingServiceTest, ASecondStartFinishesTheFirstFileAndKeepsTheOriginalVolume)
{
    const auto first = runTask(service->startRecording(std::nullopt));
    clock.advance(5ms);
    // The 5 ms advance keeps the second file name distinct from the first.
    const auto second = runTask(service->startRecording(std::nullopt));
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    // The first file is finished by the second start, with no stop in between.
    EXPECT_EQ(capture.finished, QStringList{*first});
    runTask(service->stopRecording());
    settleVolume();
    EXPECT_EQ(command->sets, (QList<int>{100, 40}));
    // One read only: the second start does not take the already raised volume as the one to
    // restore.
    EXPECT_EQ(command->reads, 1);
}

TEST_F(RecordingServiceTest, AStopOrANewStartWhileTheDeviceOpensTakesOverFromThatStart)
{
    struct Outcome
    {
        bool done = false;
        std::optional<QString> path;
    };
    // Runs a start detached, so the test can act while the capture fake holds it. The task writes
    // through the Outcome pointer, so each Outcome must stay alive until its done flag has been
    // seen.
    const auto startHeld = [this](Outcome *outcome) {
        platform::startDetached(
            [](RecordingService *service, Outcome *outcome) -> QCoro::Task<> {
                auto start = service->startRecording(std::nullopt);
                outcome->path = co_await start;
                outcome->done = true;
            }(service.get(), outcome),
            QStringLiteral("Held start"));
    };

    // Stopped while the sound server has not let the recording begin.
    capture.holdStarts = true;
    Outcome stopped;
    startHeld(&stopped);
    // Once the fake has seen the start, the service is blocked inside the device open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture.starts.size() == 1; }, 5000));
    runTask(service->stopRecording());
    // Released only after the stop, the held start must return nullopt and leave the microphone
    // closed.
    capture.releaseStarts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.done; }, 5000));
    EXPECT_FALSE(stopped.path.has_value());
    EXPECT_FALSE(capture.isRunning()) << "a stopped start opened the microphone after all";
    EXPECT_FALSE(service->isRecording());
    EXPECT_EQ(service->failure(), std::nullopt) << "a stop is no failure";
    settleVolume();
    EXPECT_EQ(command->sets, (QList<int>{100, 40}));

    // A second start while the first waits: the second one records.
    command->sets.clear();
    clock.advance(5ms);
    capture.holdStarts = true;
    Outcome superseded;
    startHeld(&superseded);
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture.starts.size() == 2; }, 5000));
    clock.advance(5ms);
    Outcome second;
    startHeld(&second);
    // Both starts are now held inside the device open at the same time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture.starts.size() == 3; }, 5000));
    capture.releaseStarts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return superseded.done && second.done; }, 5000));
    EXPECT_FALSE(superseded.path.has_value());
    ASSERT_TRUE(second.path.has_value());
    EXPECT_TRUE(service->isRecording());
    EXPECT_TRUE(service->volumeMaximized());
    EXPECT_EQ(service->currentPath(), second.path);
    EXPECT_EQ(service->failure(), std::nullopt);
    runTask(service->stopRecording());
    settleVolume();
    EXPECT_EQ(command->sets, (QList<int>{100, 40}));
}

TEST_F(RecordingServiceTest, PublishesALevelEvery50MillisecondsWhileRecording)
{
    runTask(service->startRecording(std::nullopt));
    QSignalSpy levels(service->amplitudeStream(), &LevelStream::value);
    capture.level = -22.5;
    // -22.5 dB maps to 0.5 and 0 dB maps to 1, one value per 50 ms tick.
    clock.advance(50ms);
    capture.level = 0;
    clock.advance(50ms);
    ASSERT_EQ(levels.count(), 2);
    EXPECT_DOUBLE_EQ(levels[0][0].toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(levels[1][0].toDouble(), 1.0);
    runTask(service->stopRecording());
    // No more levels arrive after the stop, even across four more ticks.
    clock.advance(200ms);
    EXPECT_EQ(levels.count(), 2);
}

TEST_F(RecordingServiceTest, AfterDisposeANewRecordingGetsANewStream)
{
    LevelStream *old = service->amplitudeStream();
    QSignalSpy ended(old, &LevelStream::ended);
    // Dispose ends the current stream exactly once.
    runTask(service->dispose());
    EXPECT_EQ(ended.count(), 1);

    // The next start replaces the ended stream with a new one, which publishes on the next tick.
    runTask(service->startRecording(std::nullopt));
    LevelStream *fresh = service->amplitudeStream();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    QSignalSpy levels(fresh, &LevelStream::value);
    clock.advance(50ms);
    EXPECT_EQ(levels.count(), 1);
}
