// The settings opened while the sound server is away (as by a user who has just
// read that it does not answer), or while a server that has just come back may
// still add the chosen microphone, keep the microphone chosen before: once the
// server lists it, the audio card shows it and the dictation records from it.
#include "app/audio/input_device_manager.h"
#include "app/audio/pactl_input_volume.h"
#include "app/audio/pulse_audio_capture.h"
#include "app/audio/recording_service.h"
#include "app/audio/volume_controller.h"
#include "app/settings/pages/audio_settings_state.h"
#include "app/settings/pages/audio_settings_widget.h"
#include "app/settings/remote_device_manager.h"
#include "app/support/preference_keys.h"
#include "fakes/fake_clock.h"
#include "integration/audio_server/microphone_lookup.h"
#include "platform/clock.h"
#include "support/main_handler_fixture.h"
#include "support/wait_until.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using audioserver::listed;
using audioserver::PrivateSoundServer;

namespace {

// Runs a private sound server that lists a microphone named "chosen_mic", and installs a device
// manager on it whose grace clock never moves; tests then stop and restart that server.
class AudioCardWhileTheServerIsAway : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without PulseAudio the tests are skipped rather than failed.
        if (!PrivateSoundServer::available())
            GTEST_SKIP() << "needs PulseAudio";
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(server.addMicrophone(QStringLiteral("chosen_mic")));
        capture = std::make_unique<PulseAudioCapture>();
        // The grace of a server that has just answered lasts while the test runs.
        InputDeviceManager::setInstance(std::make_unique<InputDeviceManager>(*capture, graceClock));
    }
    // The installed manager was built on *capture; dropping it here happens before the fixture's
    // members, capture among them, are destroyed.
    void TearDown() override { InputDeviceManager::setInstance(nullptr); }

    // The device id and label the preferences hold, as the pair a test compares with the choice it
    // saved.
    std::pair<std::optional<QString>, std::optional<QString>> storedChoice()
    {
        auto &store = main.preferences.store();
        return {runTask(store.getString(prefkeys::selectedInputDeviceId.key())),
                runTask(store.getString(prefkeys::selectedInputDeviceLabel.key()))};
    }

    // Records as a dictation does: re-lists, then opens the chosen device; the
    // source the recording reads.
    QString recordedFromChoice()
    {
        runTask(main.preferences.store().setBool(prefkeys::autoMaximizeInputVolume.key(), false));
        VolumeController volume{nullptr, std::make_unique<PactlInputVolume>()};
        RecordingService recorder{*capture, volume, platform::Clock::system()};
        InputDeviceManager &devices = InputDeviceManager::instance();
        runTask(devices.refreshAvailableDevices());
        const std::optional<AudioDevice> selected = devices.getSelectedDevice();
        // An empty result, when nothing is chosen or the recording does not start, makes the
        // caller's comparison with "chosen_mic" fail.
        if (!selected || !runTask(recorder.startRecording(selected)).has_value())
            return {};
        // The wait's result is ignored on purpose: if no source shows up in time, the empty string
        // is returned and the caller's expectation fails instead.
        static_cast<void>(QTest::qWaitFor([this] { return !audioserver::recordedSource(server).isEmpty(); }, soonLimitMs));
        const QString source = audioserver::recordedSource(server);
        runTask(recorder.stopRecording());
        return source;
    }

    testsupport::MainHandlerFixture main;
    fakes::FakeClock graceClock;
    QTemporaryDir dir;
    // The server's files live under dir, so dir has to be declared, and built, before it.
    PrivateSoundServer server{dir.filePath(QStringLiteral("pulse"))};
    std::unique_ptr<PulseAudioCapture> capture;
};

}

TEST_F(AudioCardWhileTheServerIsAway, KeepsTheChoiceWhichIsRecordedFromOnceTheServerIsBack)
{
    InputDeviceManager &devices = InputDeviceManager::instance();
    // The first listing has to include the microphone before it can be saved as the choice.
    ASSERT_SOON_WITHIN(listed(devices, QStringLiteral("chosen_mic")), 10000);
    const AudioDevice chosen = *listed(devices, QStringLiteral("chosen_mic"));
    runTask(devices.saveSelectedDevice(chosen));
    const auto kept = std::pair(std::optional(chosen.id), std::optional(chosen.label));

    // Waiting for the failed listing ensures the card opens in the away state, not during a
    // listing that is still under way.
    server.stop();
    ASSERT_SOON_WITHIN(devices.listingFailed(), 10000);
    AudioSettingsWidget card;
    ASSERT_SOON(!card.state().isLoading());
    EXPECT_TRUE(RemoteDeviceManager::instance().listingFailed);
    // Opening the card while the listing fails must not overwrite the stored id and label.
    EXPECT_EQ(storedChoice(), kept) << "opening the card forgot the choice";
    EXPECT_EQ(devices.selectedDevice(), chosen);
    auto *menu = card.findChild<QComboBox *>(QStringLiteral("inputDeviceMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->currentText(), chosen.label) << "the kept choice is not shown";

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.addMicrophone(QStringLiteral("chosen_mic")));
    ASSERT_SOON_WITHIN(listed(devices, QStringLiteral("chosen_mic")), 10000);
    card.findChild<QPushButton *>(QStringLiteral("refreshDevicesButton"))->click();
    // "private_mic" is listed by the restarted server without addMicrophone, so finding it in the
    // menu shows the card holds the fresh listing.
    ASSERT_SOON(!RemoteDeviceManager::instance().listingFailed && menu->findText(QStringLiteral("private_mic"), Qt::MatchContains) >= 0);
    EXPECT_EQ(menu->currentText(), chosen.label);
    EXPECT_EQ(storedChoice(), kept);

    EXPECT_EQ(recordedFromChoice(), QStringLiteral("chosen_mic"));
}

TEST_F(AudioCardWhileTheServerIsAway, OpenedWhileTheRestartedServerMayStillAddTheChoiceShowsItOnceListed)
{
    InputDeviceManager &devices = InputDeviceManager::instance();
    ASSERT_SOON_WITHIN(listed(devices, QStringLiteral("chosen_mic")), 10000);
    const AudioDevice chosen = *listed(devices, QStringLiteral("chosen_mic"));
    runTask(devices.saveSelectedDevice(chosen));

    // The server restarts; its first listing lacks the microphone.
    server.stop();
    ASSERT_SOON_WITHIN(devices.listingFailed(), 10000);
    // After this restart, chosen_mic is missing from the listing until it is added again, so the
    // manager is still waiting for the chosen device.
    ASSERT_TRUE(server.start());
    ASSERT_SOON_WITHIN(listed(devices, QStringLiteral("private_mic")), 10000);
    ASSERT_TRUE(devices.awaitingDevices());

    // The card asks for the choice first: the main window has read it.
    QSignalSpy choiceRead(&devices, &InputDeviceManager::changed);
    AudioSettingsWidget card;
    ASSERT_SOON(!choiceRead.isEmpty());
    EXPECT_TRUE(card.state().isLoading()) << "the card showed a list without the awaited microphone";

    ASSERT_TRUE(server.addMicrophone(QStringLiteral("chosen_mic")));
    ASSERT_SOON(!card.state().isLoading());
    auto *menu = card.findChild<QComboBox *>(QStringLiteral("inputDeviceMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->currentText(), chosen.label) << "the card shows another choice than the one in force";
    // An absent selection compares as a default AudioDevice, whose hash differs from the chosen
    // one.
    EXPECT_EQ(RemoteDeviceManager::instance().selectedDevice.value_or(AudioDevice{}).hash, chosen.hash);
    EXPECT_EQ(storedChoice().second, std::optional(chosen.label));
    EXPECT_EQ(recordedFromChoice(), QStringLiteral("chosen_mic"));
}
