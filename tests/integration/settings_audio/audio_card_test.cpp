#include "app/audio/input_device_manager.h"
#include "app/audio/pulse_audio_capture.h"
#include "app/settings/pages/audio_settings_state.h"
#include "app/settings/remote_config_manager.h"
#include "app/settings/remote_device_manager.h"
#include "integration/audio/pulse_test_support.h"
#include "support/main_handler_fixture.h"

#include <gtest/gtest.h>

// The audio card lists the test PulseAudio's virtual microphone through the
// real handler and device manager, and the choice reaches the main window.
class AudioCardTest : public ::testing::Test
{
protected:
    AudioCardTest()
    {
        auto manager = std::make_unique<InputDeviceManager>(capture);
        devices = manager.get();
        InputDeviceManager::setInstance(std::move(manager));
    }
    ~AudioCardTest() override { InputDeviceManager::setInstance(nullptr); }

    testsupport::MainHandlerFixture main;
    PulseAudioCapture capture;
    InputDeviceManager *devices = nullptr;
    RemoteDeviceManager deviceProxy;
    RemoteConfigManager configProxy;
    AudioSettingsState state{deviceProxy, configProxy};
};

TEST_F(AudioCardTest, ListsAndChoosesTheVirtualMicrophone)
{
    // Listed once the sound server's first listing came.
    ASSERT_TRUE(pulsetest::testMicrophone(*devices).has_value());
    runTask(state.loadDevices());
    std::optional<QString> micId;
    for (const AudioSettingsState::DeviceEntry &entry : state.deviceEntries()) {
        if (entry.label.contains(QLatin1String("test_mic")))
            micId = entry.id;
    }
    ASSERT_TRUE(micId.has_value());
    runTask(state.chooseDevice(micId));
    EXPECT_EQ(state.selectedEntry(), micId);
    ASSERT_TRUE(devices->selectedDevice().has_value());
    EXPECT_EQ(devices->selectedDevice()->id, *micId);
}
