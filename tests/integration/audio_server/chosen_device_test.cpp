// A microphone chosen before the sound server restarts (an upgrade, a crash, a
// Bluetooth profile change) is still the chosen one afterwards: a server that
// is away is a listing that failed, not a machine without that microphone, and
// a server that has just come back may add it a moment after its first
// listing, as PipeWire's session manager does. One unplugged while the server
// runs turns into Auto.
#include "app/audio/input_device_manager.h"
#include "app/audio/pulse_audio_capture.h"
#include "app/support/preference_keys.h"
#include "fakes/fake_clock.h"
#include "microphone_lookup.h"
#include "sound_server_test.h"
#include "support/coro.h"
#include "support/log_capture.h"
#include "support/temp_preferences.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using audioserver::PrivateSoundServer;
using audioserver::listed;
using audioserver::recordedSource;

namespace {

class ChosenInputDevice : public audioserver::SoundServerTest
{
protected:
    void SetUp() override
    {
        SoundServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        chosenModule = server.addMicrophone(QStringLiteral("chosen_mic"));
        ASSERT_TRUE(chosenModule.has_value());
        capture = std::make_unique<PulseAudioCapture>();
        // The grace of a server that has just answered lasts while the test runs.
        devices = std::make_unique<InputDeviceManager>(*capture, graceClock);
        ASSERT_SOON_WITHIN(listed(*devices, QStringLiteral("chosen_mic")), 10000);
        chosen = *listed(*devices, QStringLiteral("chosen_mic"));
        runTask(devices->saveSelectedDevice(chosen));
    }

    void TearDown() override
    {
        devices.reset();
        capture.reset();
    }

    std::pair<std::optional<QString>, std::optional<QString>> stored()
    {
        return {runTask(prefs.store().getString(prefkeys::selectedInputDeviceId.key())),
                runTask(prefs.store().getString(prefkeys::selectedInputDeviceLabel.key()))};
    }
    std::pair<std::optional<QString>, std::optional<QString>> storedChoice() const { return {chosen.id, chosen.label}; }

    // Records the chosen device as a dictation does; the source it reads.
    QString recordedFromChoice()
    {
        const std::optional<AudioDevice> selected = devices->getSelectedDevice();
        if (!selected)
            return {};
        runTask(capture->start(selected->id.toInt(), dir.filePath(QStringLiteral("after.wav"))));
        const QString source = recordedSource(server);
        capture->stop();
        return source;
    }

    testsupport::TempPreferences prefs;
    fakes::FakeClock graceClock;
    std::unique_ptr<PulseAudioCapture> capture;
    std::unique_ptr<InputDeviceManager> devices;
    AudioDevice chosen;
    std::optional<QString> chosenModule;
};

}

TEST_P(ChosenInputDevice, OutlivesASoundServerRestartAndIsRecordedFromAfterIt)
{
    server.stop();
    ASSERT_SOON_WITHIN(devices->availableDevices().isEmpty(), 10000);
    // A press while the server is away refreshes, then asks for the device.
    runTask(devices->refreshAvailableDevices());
    EXPECT_EQ(devices->getSelectedDevice(), chosen);
    EXPECT_EQ(stored(), storedChoice()) << "the choice was forgotten while the server was away";

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.addMicrophone(QStringLiteral("chosen_mic")));
    ASSERT_SOON_WITHIN(listed(*devices, QStringLiteral("chosen_mic")), 10000);
    runTask(devices->refreshAvailableDevices());
    ASSERT_EQ(devices->getSelectedDevice(), chosen);
    EXPECT_EQ(stored(), storedChoice());
    EXPECT_EQ(recordedFromChoice(), QStringLiteral("chosen_mic"));
}

TEST_P(ChosenInputDevice, ThatComesBackAMomentAfterTheRestartedServersFirstListingIsStillTheChoice)
{
    server.stop();
    ASSERT_SOON_WITHIN(devices->listingFailed(), 10000);
    ASSERT_TRUE(server.start());
    // The program has seen the server's first listing, without the microphone.
    ASSERT_SOON_WITHIN(listed(*devices, QStringLiteral("private_mic")), 10000);
    ASSERT_FALSE(listed(*devices, QStringLiteral("chosen_mic")));
    EXPECT_TRUE(devices->awaitingDevices());
    EXPECT_EQ(devices->getSelectedDevice(), std::nullopt) << "the default input records meanwhile";
    EXPECT_EQ(stored(), storedChoice()) << "the choice was dropped at the server's first listing";

    ASSERT_TRUE(server.addMicrophone(QStringLiteral("chosen_mic")));
    ASSERT_SOON_WITHIN(listed(*devices, QStringLiteral("chosen_mic")), 10000);
    EXPECT_FALSE(devices->awaitingDevices());
    const std::optional<AudioDevice> selected = devices->getSelectedDevice();
    ASSERT_TRUE(selected.has_value()) << "the microphone came back but is no longer the choice";
    EXPECT_EQ(selected->hash, chosen.hash);
    EXPECT_EQ(stored(), storedChoice());
    EXPECT_EQ(recordedFromChoice(), QStringLiteral("chosen_mic"));
}

TEST_P(ChosenInputDevice, UnpluggedWhileTheServerRunsTurnsIntoAuto)
{
    testsupport::LogCapture log;
    ASSERT_TRUE(server.pactl({"unload-module", *chosenModule}));

    ASSERT_SOON_WITHIN(!devices->selectedDevice().has_value(), 10000);
    EXPECT_FALSE(devices->awaitingDevices());
    EXPECT_EQ(stored(), std::pair(std::optional<QString>(), std::optional<QString>()));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Selected device no longer available, switched to Auto")));
}

ON_EACH_SOUND_SERVER(ChosenInputDevice);
