#include "app/audio/input_device_manager.h"
#include "app/settings/pages/audio_settings_state.h"
#include "app/settings/remote_config_manager.h"
#include "app/settings/remote_device_manager.h"
#include "fakes/fake_audio_capture.h"
#include "support/main_handler_fixture.h"

#include <gtest/gtest.h>

// The card's rules against the real handler and the main window's device
// manager; only the capture library is a fake.
class AudioSettingsStateTest : public ::testing::Test
{
protected:
    AudioSettingsStateTest()
    {
        auto manager = std::make_unique<InputDeviceManager>(capture);
        devices = manager.get();
        InputDeviceManager::setInstance(std::move(manager));
    }
    ~AudioSettingsStateTest() override { InputDeviceManager::setInstance(nullptr); }

    QStringList entryLabels() const
    {
        QStringList labels;
        for (const auto &entry : state.deviceEntries())
            labels.append(entry.label);
        return labels;
    }

    testsupport::MainHandlerFixture main;
    fakes::FakeAudioCapture capture;
    InputDeviceManager *devices = nullptr;
    RemoteDeviceManager deviceProxy;
    RemoteConfigManager configProxy;
    AudioSettingsState state{deviceProxy, configProxy};
};

TEST_F(AudioSettingsStateTest, ListsDefaultThenTheDevices)
{
    capture.devices = {{0, QStringLiteral("Built-in Microphone")}, {1, QStringLiteral("USB Headset")}};
    EXPECT_TRUE(state.isLoading());
    runTask(state.loadDevices());
    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(entryLabels(), (QStringList{"Default", "Built-in Microphone", "USB Headset"}));
    EXPECT_EQ(state.selectedEntry(), std::nullopt);

    runTask(state.chooseDevice(QStringLiteral("1")));
    EXPECT_EQ(state.selectedEntry(), QStringLiteral("1"));
    EXPECT_EQ(devices->selectedDevice()->label, QStringLiteral("USB Headset"));
    runTask(state.chooseDevice(std::nullopt));
    EXPECT_EQ(devices->selectedDevice(), std::nullopt);
}

TEST_F(AudioSettingsStateTest, NoDevicesLeavesOnlyDefault)
{
    runTask(state.loadDevices());
    EXPECT_EQ(entryLabels(), QStringList{"Default"});
}

TEST_F(AudioSettingsStateTest, UnpluggedDeviceFallsBackToDefaultInTheMainWindow)
{
    capture.devices = {{0, QStringLiteral("Built-in Microphone")}, {1, QStringLiteral("USB Headset")}};
    runTask(state.loadDevices());
    runTask(state.chooseDevice(QStringLiteral("1")));
    capture.devices = {{0, QStringLiteral("Built-in Microphone")}};

    AudioSettingsState reopened(deviceProxy, configProxy);
    runTask(reopened.loadDevices());
    EXPECT_EQ(reopened.selectedEntry(), std::nullopt);
    EXPECT_EQ(deviceProxy.selectedDevice, std::nullopt);
    runTask(devices->loadSelectedDevice());
    EXPECT_EQ(devices->getSelectedDevice(), std::nullopt);
}

TEST_F(AudioSettingsStateTest, VolumeSwitchIsStoredInTheMainWindow)
{
    runTask(configProxy.loadAutoMaximizeVolumeSetting());
    EXPECT_TRUE(configProxy.autoMaximizeVolume);
    runTask(configProxy.setAutoMaximizeVolumeSetting(false));
    RemoteConfigManager fresh;
    runTask(fresh.loadAutoMaximizeVolumeSetting());
    EXPECT_FALSE(fresh.autoMaximizeVolume);
}

TEST_F(AudioSettingsStateTest, OneEntryPerDeviceId)
{
    deviceProxy.availableDevices = {{QStringLiteral("3"), QStringLiteral("First"), QString()},
                                    {QStringLiteral("3"), QStringLiteral("Second"), QString()}};
    EXPECT_EQ(entryLabels(), (QStringList{"Default", "First"}));
}
