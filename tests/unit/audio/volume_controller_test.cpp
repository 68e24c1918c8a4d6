/*
 * Tests VolumeController, which reads, raises and restores the input volume either through a host
 * method channel or through a fallback command. HostVolume serves that channel with scripted
 * answers and logs each call. Fixture builds the controller with or without that host, plus a fake
 * command whose reads and sets the tests inspect. raiseThenRestore runs one raise, one restore and
 * a wait for idle.
 */
#include "app/audio/volume_controller.h"
#include "fake_input_volume_command.h"
#include "platform/method_channel.h"
#include "platform/platform_exception.h"
#include "support/coro.h"

#include <gtest/gtest.h>

namespace {

// Serves the host's volume channel with scripted answers.
struct HostVolume
{
    explicit HostVolume(platform::BinaryMessenger &messenger)
    {
        // getInputVolume returns getAnswer. Any other method throws a PlatformException when
        // failSet is on and otherwise returns setAnswer.
        messenger.setHandler(VolumeController::channelName, [this](platform::MethodCall call) -> QCoro::Task<platform::Value> {
            calls.append(call);
            if (call.method == "getInputVolume")
                co_return platform::Value(getAnswer);  // a copy: GCC 12 moves members named in co_return
            if (failSet)
                throw platform::PlatformException("INVALID_ARGS", "bad device");
            co_return platform::Value(setAnswer);
        });
    }
    // A default Value stands for the host answering null.
    platform::Value getAnswer;
    // True means the host applied the set; with false, the cases expect the controller to set
    // through the command instead.
    platform::Value setAnswer = true;
    bool failSet = false;
    QList<platform::MethodCall> calls;
};

struct Fixture
{
    Fixture(bool served)
    {
        if (served)
            host = std::make_unique<HostVolume>(messenger);
        auto owned = std::make_unique<FakeInputVolumeCommand>();
        command = owned.get();
        // The controller owns the command; the fixture keeps only a raw pointer to it.
        controller = std::make_unique<VolumeController>(&messenger, std::move(owned));
    }
    void raiseThenRestore(std::optional<AudioDevice> device = std::nullopt)
    {
        runTask(controller->setInputVolumeMax(device));
        runTask(controller->restoreInputVolume(device));
        runTask(controller->waitUntilIdle());
    }

    platform::BinaryMessenger messenger;
    std::unique_ptr<HostVolume> host;
    FakeInputVolumeCommand *command;
    std::unique_ptr<VolumeController> controller;
};

}

TEST(VolumeController, FallsBackToTheCommandAndRestoresWhatItRead)
{
    struct Case { const char *name; bool served; platform::Value hostGet; platform::Value hostSet; std::optional<int> commandRead;
                  std::optional<double> saved; QList<int> commandSets; };
    // The host speaks in fractions and the command in percents. A host read of 0.333 is restored
    // through the command as 33, and a command read of 75 is saved as 0.75.
    const Case cases[] = {
        {"channel not served", false, {}, {}, 75, 0.75, {100, 75}},
        {"host answers null", true, {}, false, 75, 0.75, {100, 75}},
        {"host reads, cannot set", true, 0.333, false, std::nullopt, 0.333, {100, 33}},
        {"host does everything", true, 0.4, true, std::nullopt, 0.4, {}},
        // Nothing could be read: nothing is raised and nothing restored.
        {"nothing readable", false, {}, {}, std::nullopt, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        Fixture f(c.served);
        // Only a served fixture has a host to script.
        if (f.host) {
            f.host->getAnswer = c.hostGet;
            f.host->setAnswer = c.hostSet;
        }
        f.command->volume = c.commandRead;
        f.raiseThenRestore();
        EXPECT_EQ(f.controller->savedVolume(), c.saved) << c.name;
        EXPECT_EQ(f.command->sets, c.commandSets) << c.name;
    }
}

TEST(VolumeController, TellsTheHostWhichDeviceAndWhatVolume)
{
    Fixture f(true);
    f.host->getAnswer = 0.4;
    f.raiseThenRestore(AudioDevice{"1", "USB Headset", "1"});
    // Three calls: the read, the raise to 1.0, and the restore to the 0.4 that was read.
    ASSERT_EQ(f.host->calls.size(), 3);
    const QVariantMap raise = f.host->calls[1].arguments.toMap();
    const QVariantMap restore = f.host->calls[2].arguments.toMap();
    EXPECT_EQ(f.host->calls[0].arguments.toMap().value("deviceName"), "USB Headset");
    EXPECT_EQ(raise.value("volume").toDouble(), 1.0);
    EXPECT_EQ(restore.value("volume").toDouble(), 0.4);
    EXPECT_EQ(restore.value("deviceName"), "USB Headset");
}

TEST(VolumeController, AHostFailureFallsBackToTheCommand)
{
    Fixture f(true);
    f.host->getAnswer = 0.6;
    f.host->failSet = true;
    f.raiseThenRestore();
    EXPECT_EQ(f.command->sets, (QList<int>{100, 60}));
}

TEST(VolumeController, ARestoreNeverOvertakesItsRaise)
{
    Fixture f(false);
    f.command->volume = 40;
    // The delay keeps the first raise in flight while the restore and the second raise queue
    // behind it.
    f.command->raiseDelayMs = 50;
    // Two recordings in quick succession: the second raise must read the
    // restored volume, not the raised one.
    runTask(f.controller->setInputVolumeMax(std::nullopt));
    runTask(f.controller->restoreInputVolume(std::nullopt));
    runTask(f.controller->setInputVolumeMax(std::nullopt));
    runTask(f.controller->restoreInputVolume(std::nullopt));
    runTask(f.controller->waitUntilIdle());
    // Sets stay in call order, and the second raise reads the restored 40.
    EXPECT_EQ(f.command->sets, (QList<int>{100, 40, 100, 40}));
    EXPECT_EQ(f.command->volume, 40);
}

TEST(VolumeController, RestoreWithoutARaiseDoesNothingAndReadingFallsBackToHalf)
{
    Fixture f(false);
    runTask(f.controller->restoreInputVolume(std::nullopt));
    runTask(f.controller->waitUntilIdle());
    EXPECT_TRUE(f.command->sets.isEmpty());
    // With nothing readable from either source the read gives 0.5; once the command reports 30 it
    // gives 0.3.
    EXPECT_EQ(runTask(f.controller->getInputVolume(std::nullopt)), 0.5);
    f.command->volume = 30;
    EXPECT_EQ(runTask(f.controller->getInputVolume(std::nullopt)), 0.3);
}
