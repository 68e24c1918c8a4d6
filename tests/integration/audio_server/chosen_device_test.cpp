// A microphone chosen before the sound server restarts (an upgrade, a crash, a
// Bluetooth profile change) is still the chosen one afterwards: a server that
// is away is a listing that failed, not a machine without that microphone.
#include "app/audio/input_device_manager.h"
#include "app/audio/pulse_audio_capture.h"
#include "app/support/preference_keys.h"
#include "microphone_lookup.h"
#include "private_sound_server.h"
#include "support/coro.h"
#include "support/temp_preferences.h"
#include "support/wait_until.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using audioserver::PrivateSoundServer;
using audioserver::listed;
using audioserver::recordedSource;

TEST(ChosenInputDevice, OutlivesASoundServerRestartAndIsRecordedFromAfterIt)
{
    if (!PrivateSoundServer::available())
        GTEST_SKIP() << "needs PulseAudio";
    testsupport::TempPreferences prefs;
    QTemporaryDir dir;
    PrivateSoundServer server(dir.filePath(QStringLiteral("pulse")));
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.addMicrophone(QStringLiteral("chosen_mic")));
    PulseAudioCapture capture;
    InputDeviceManager devices(capture);
    ASSERT_SOON_WITHIN(listed(devices, QStringLiteral("chosen_mic")), 10000);
    const AudioDevice chosen = *listed(devices, QStringLiteral("chosen_mic"));
    runTask(devices.saveSelectedDevice(chosen));
    const auto stored = [&] {
        return std::pair(runTask(prefs.store().getString(prefkeys::selectedInputDeviceId.key())),
                         runTask(prefs.store().getString(prefkeys::selectedInputDeviceLabel.key())));
    };
    const auto storedChoice = std::pair(std::optional(chosen.id), std::optional(chosen.label));

    server.stop();
    ASSERT_SOON_WITHIN(devices.availableDevices().isEmpty(), 10000);
    // A press while the server is away refreshes, then asks for the device.
    runTask(devices.refreshAvailableDevices());
    EXPECT_EQ(devices.getSelectedDevice(), chosen);
    EXPECT_EQ(stored(), storedChoice) << "the choice was forgotten while the server was away";

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.addMicrophone(QStringLiteral("chosen_mic")));
    ASSERT_SOON_WITHIN(listed(devices, QStringLiteral("chosen_mic")), 10000);
    runTask(devices.refreshAvailableDevices());
    const std::optional<AudioDevice> selected = devices.getSelectedDevice();
    ASSERT_EQ(selected, chosen);
    EXPECT_EQ(stored(), storedChoice);

    runTask(capture.start(selected->id.toInt(), dir.filePath(QStringLiteral("after.wav"))));
    EXPECT_EQ(recordedSource(server), QStringLiteral("chosen_mic"));
    capture.stop();
}
