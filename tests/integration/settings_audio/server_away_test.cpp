// The settings opened while the sound server is away (as by a user who has just
// read that it does not answer) keep the microphone chosen before: once the
// server is back, the audio card shows it and the dictation records from it.
#include "app/audio/input_device_manager.h"
#include "app/audio/pactl_input_volume.h"
#include "app/audio/pulse_audio_capture.h"
#include "app/audio/recording_service.h"
#include "app/audio/volume_controller.h"
#include "app/settings/pages/audio_settings_state.h"
#include "app/settings/pages/audio_settings_widget.h"
#include "app/settings/remote_device_manager.h"
#include "app/support/preference_keys.h"
#include "integration/audio_server/microphone_lookup.h"
#include "platform/clock.h"
#include "support/main_handler_fixture.h"
#include "support/wait_until.h"

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using audioserver::listed;
using audioserver::PrivateSoundServer;

namespace {

class AudioCardWhileTheServerIsAway : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PrivateSoundServer::available())
            GTEST_SKIP() << "needs PulseAudio";
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(server.addMicrophone(QStringLiteral("chosen_mic")));
        capture = std::make_unique<PulseAudioCapture>();
        InputDeviceManager::setInstance(std::make_unique<InputDeviceManager>(*capture));
    }
    void TearDown() override { InputDeviceManager::setInstance(nullptr); }

    std::pair<std::optional<QString>, std::optional<QString>> storedChoice()
    {
        auto &store = main.preferences.store();
        return {runTask(store.getString(prefkeys::selectedInputDeviceId.key())),
                runTask(store.getString(prefkeys::selectedInputDeviceLabel.key()))};
    }

    testsupport::MainHandlerFixture main;
    QTemporaryDir dir;
    PrivateSoundServer server{dir.filePath(QStringLiteral("pulse"))};
    std::unique_ptr<PulseAudioCapture> capture;
};

}

TEST_F(AudioCardWhileTheServerIsAway, KeepsTheChoiceWhichIsRecordedFromOnceTheServerIsBack)
{
    InputDeviceManager &devices = InputDeviceManager::instance();
    ASSERT_SOON_WITHIN(listed(devices, QStringLiteral("chosen_mic")), 10000);
    const AudioDevice chosen = *listed(devices, QStringLiteral("chosen_mic"));
    runTask(devices.saveSelectedDevice(chosen));
    const auto kept = std::pair(std::optional(chosen.id), std::optional(chosen.label));

    server.stop();
    ASSERT_SOON_WITHIN(devices.listingFailed(), 10000);
    AudioSettingsWidget card;
    ASSERT_SOON(!card.state().isLoading());
    EXPECT_TRUE(RemoteDeviceManager::instance().listingFailed);
    EXPECT_EQ(storedChoice(), kept) << "opening the card forgot the choice";
    EXPECT_EQ(devices.selectedDevice(), chosen);
    auto *menu = card.findChild<QComboBox *>(QStringLiteral("inputDeviceMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->currentText(), chosen.label) << "the kept choice is not shown";

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.addMicrophone(QStringLiteral("chosen_mic")));
    ASSERT_SOON_WITHIN(listed(devices, QStringLiteral("chosen_mic")), 10000);
    card.findChild<QPushButton *>(QStringLiteral("refreshDevicesButton"))->click();
    ASSERT_SOON(!RemoteDeviceManager::instance().listingFailed && menu->findText(QStringLiteral("private_mic"), Qt::MatchContains) >= 0);
    EXPECT_EQ(menu->currentText(), chosen.label);
    EXPECT_EQ(storedChoice(), kept);

    // The dictation's road: re-list, then record the chosen device.
    runTask(main.preferences.store().setBool(prefkeys::autoMaximizeInputVolume.key(), false));
    VolumeController volume{nullptr, std::make_unique<PactlInputVolume>()};
    RecordingService recorder{*capture, volume, platform::Clock::system()};
    runTask(devices.refreshAvailableDevices());
    const std::optional<AudioDevice> selected = devices.getSelectedDevice();
    ASSERT_TRUE(selected.has_value());
    EXPECT_EQ(selected->label, chosen.label);
    ASSERT_TRUE(runTask(recorder.startRecording(selected)).has_value());
    ASSERT_SOON_EQ(audioserver::recordedSource(server), QStringLiteral("chosen_mic"));
    runTask(recorder.stopRecording());
}
