// The input device list follows the sound server that is there now: a
// microphone added while it runs is listed, and so is one added after the
// server went away and came back.
#include "app/audio/input_device_manager.h"
#include "app/audio/pulse_audio_capture.h"
#include "sound_server_test.h"
#include "support/temp_preferences.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

namespace {

class InputDeviceList : public audioserver::SoundServerTest
{
};

}

TEST_P(InputDeviceList, FollowsTheSoundServerThatIsThereNow)
{
    testsupport::TempPreferences prefs;
    PulseAudioCapture capture;
    InputDeviceManager devices(capture);
    const auto listed = [&](const QString &name) {
        const QList<AudioDevice> &available = devices.availableDevices();
        return std::any_of(available.cbegin(), available.cend(),
                           [&](const AudioDevice &device) { return device.label.contains(name); });
    };
    // Listed once the server's first listing came, without being asked again.
    ASSERT_SOON_WITHIN(listed(QStringLiteral("private_mic")), 10000);

    ASSERT_TRUE(server.addMicrophone(QStringLiteral("desk_mic")));
    ASSERT_SOON_WITHIN(listed(QStringLiteral("desk_mic")), 10000);

    server.stop();
    ASSERT_SOON_WITHIN(devices.availableDevices().isEmpty(), 10000);
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.addMicrophone(QStringLiteral("later_mic")));
    ASSERT_SOON_WITHIN(listed(QStringLiteral("later_mic")), 10000);
    EXPECT_TRUE(listed(QStringLiteral("private_mic")));
    EXPECT_FALSE(listed(QStringLiteral("desk_mic")));
}

ON_EACH_SOUND_SERVER(InputDeviceList);
