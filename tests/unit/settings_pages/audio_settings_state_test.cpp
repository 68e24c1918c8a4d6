/*
 * Tests AudioSettingsState, the audio card, through RemoteDeviceManager and RemoteConfigManager
 * against the real main handler. Only the capture library is faked, underneath an
 * InputDeviceManager installed as the shared instance. Tests set the fake's devices and listing
 * failure, load the card's entries and choose a device. They then read the stored preferences and
 * the main window manager's selection. A parameterised suite covers reopening the card after the
 * sound server fails or a microphone is unplugged.
 */
#include "app/audio/input_device_manager.h"
#include "app/settings/pages/audio_settings_state.h"
#include "app/settings/remote_config_manager.h"
#include "app/settings/remote_device_manager.h"
#include "app/support/preference_keys.h"
#include "fakes/fake_audio_capture.h"
#include "support/main_handler_fixture.h"

#include <gtest/gtest.h>

// The card's rules against the real handler and the main window's device
// manager; only the capture library is a fake.
class AudioSettingsStateTest : public ::testing::Test
{
protected:
    // Installing the manager as the shared instance lets the main handler reach this fake. The raw
    // pointer is kept for checks, and the destructor clears the instance so no test sees an
    // earlier one.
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
    // Declared after both proxies because members initialise in declaration order, and the state
    // is built from them.
    AudioSettingsState state{deviceProxy, configProxy};
};

TEST_F(AudioSettingsStateTest, ListsDefaultThenTheDevices)
{
    capture.devices = {{0, QStringLiteral("Built-in Microphone")}, {1, QStringLiteral("USB Headset")}};
    EXPECT_TRUE(state.isLoading());
    runTask(state.loadDevices());
    EXPECT_FALSE(state.isLoading());
    // Entries start with "Default" and then follow the listing's order. A nullopt selection means
    // Default.
    EXPECT_EQ(entryLabels(), (QStringList{"Default", "Built-in Microphone", "USB Headset"}));
    EXPECT_EQ(state.selectedEntry(), std::nullopt);

    // Devices are chosen by their number as text. Choosing nullopt clears the main window's
    // selection.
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
    // Device 1 is gone from a working listing, so the reopened card drops the stored choice in the
    // proxy and in the main window.
    capture.devices = {{0, QStringLiteral("Built-in Microphone")}};

    AudioSettingsState reopened(deviceProxy, configProxy);
    runTask(reopened.loadDevices());
    EXPECT_EQ(reopened.selectedEntry(), std::nullopt);
    EXPECT_EQ(deviceProxy.selectedDevice, std::nullopt);
    runTask(devices->loadSelectedDevice());
    EXPECT_EQ(devices->getSelectedDevice(), std::nullopt);
}

namespace {

// The failure text the fake reports when a listing fails.
const QString serverAway = QStringLiteral("The sound server does not answer");

// The card opened again after "USB Headset" (number 1) was chosen.
struct Reopening
{
    const char *name;
    // The main window saw a listing fail after the choice, as when the
    // sound server stops.
    bool serverWentAway;
    // The listing error at the moment the card opens; nullopt means the listing works.
    std::optional<QString> failureAtOpening;
    QList<CaptureDevice> devicesAtOpening;
    QStringList entries;
    // The label of the entry the menu shows as chosen.
    QString shown;
    // Whether the stored id and label survive the reopening.
    bool choiceKept;
};

// A failed listing keeps the headset beside Default. So does a working listing that has the
// headset under number 0. A full listing keeps it too. Only a working listing without it drops the
// choice and shows Default.
const Reopening reopenings[] = {
    {"ServerAway", true, serverAway, {}, {"Default", "USB Headset"}, "USB Headset", true},
    {"ServerBackWithTheMicrophoneRenumbered", true, std::nullopt, {{0, "USB Headset"}},
     {"Default", "USB Headset"}, "USB Headset", true},
    {"MicrophoneListed", false, std::nullopt, {{0, "Built-in Microphone"}, {1, "USB Headset"}},
     {"Default", "Built-in Microphone", "USB Headset"}, "USB Headset", true},
    {"MicrophoneUnplugged", false, std::nullopt, {{0, "Built-in Microphone"}},
     {"Default", "Built-in Microphone"}, "Default", false},
};

// Lets gtest print a row by its name in failure messages.
void PrintTo(const Reopening &row, std::ostream *out)
{
    *out << row.name;
}

class AudioCardReopened : public AudioSettingsStateTest, public ::testing::WithParamInterface<Reopening>
{
protected:
    // Returns the label of the entry whose id equals the card's selection, or an empty string if
    // none matches.
    QString shownLabel(const AudioSettingsState &card) const
    {
        for (const auto &entry : card.deviceEntries())
            if (entry.id == card.selectedEntry())
                return entry.label;
        return {};
    }
    // The label counts only while an id is stored, so a cleared choice reads as nullopt.
    std::optional<QString> storedLabel()
    {
        auto &store = main.preferences.store();
        if (!runTask(store.getString(prefkeys::selectedInputDeviceId.key())))
            return std::nullopt;
        return runTask(store.getString(prefkeys::selectedInputDeviceLabel.key()));
    }
};

}

// Only a listing that works and lacks the chosen microphone drops the choice;
// one that fails keeps it and shows it.
TEST_P(AudioCardReopened, KeepsTheChoiceUnlessAWorkingListingLacksIt)
{
    const Reopening &row = GetParam();
    capture.devices = {{0, QStringLiteral("Built-in Microphone")}, {1, QStringLiteral("USB Headset")}};
    runTask(state.loadDevices());
    runTask(state.chooseDevice(QStringLiteral("1")));
    // A failed refresh in the main window, as when the sound server stops after the choice.
    if (row.serverWentAway) {
        capture.listingFailure = serverAway;
        runTask(devices->refreshAvailableDevices());
    }
    capture.listingFailure = row.failureAtOpening;
    capture.devices = row.devicesAtOpening;

    AudioSettingsState reopened(deviceProxy, configProxy);
    runTask(reopened.loadDevices());
    QStringList labels;
    for (const auto &entry : reopened.deviceEntries())
        labels.append(entry.label);
    EXPECT_EQ(labels, row.entries);
    EXPECT_EQ(shownLabel(reopened), row.shown);
    // The proxy's listingFailed flag must mirror whether the opening listing failed.
    EXPECT_EQ(deviceProxy.listingFailed, row.failureAtOpening.has_value());
    const std::optional<QString> kept = row.choiceKept ? std::optional(QStringLiteral("USB Headset")) : std::nullopt;
    EXPECT_EQ(storedLabel(), kept);
    runTask(devices->loadSelectedDevice());
    EXPECT_EQ(devices->getSelectedDevice().has_value(), row.choiceKept);
    if (row.choiceKept)
        EXPECT_EQ(devices->getSelectedDevice()->label, QStringLiteral("USB Headset"));
}

// Names each instance after its row so the test names are readable.
INSTANTIATE_TEST_SUITE_P(Listings, AudioCardReopened, ::testing::ValuesIn(reopenings),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AudioSettingsStateTest, WhileTheServerIsAwayTheKeptChoiceAndDefaultCanBeChosen)
{
    capture.devices = {{0, QStringLiteral("Built-in Microphone")}, {1, QStringLiteral("USB Headset")}};
    runTask(state.loadDevices());
    runTask(state.chooseDevice(QStringLiteral("1")));
    capture.listingFailure = serverAway;
    // After a failed load the kept headset can still be chosen. Choosing Default then drops it,
    // leaving only "Default" while the server is away.
    runTask(state.loadDevices());

    runTask(state.chooseDevice(QStringLiteral("1")));
    EXPECT_EQ(state.selectedEntry(), QStringLiteral("1"));
    ASSERT_TRUE(devices->selectedDevice().has_value());
    EXPECT_EQ(devices->selectedDevice()->label, QStringLiteral("USB Headset"));

    runTask(state.chooseDevice(std::nullopt));
    EXPECT_EQ(state.selectedEntry(), std::nullopt);
    EXPECT_EQ(entryLabels(), QStringList{"Default"});
    EXPECT_EQ(devices->selectedDevice(), std::nullopt);
}

TEST_F(AudioSettingsStateTest, VolumeSwitchIsStoredInTheMainWindow)
{
    // The setting loads as true here. Setting it false must persist, which a fresh proxy confirms
    // by reading false.
    runTask(configProxy.loadAutoMaximizeVolumeSetting());
    EXPECT_TRUE(configProxy.autoMaximizeVolume);
    runTask(configProxy.setAutoMaximizeVolumeSetting(false));
    RemoteConfigManager fresh;
    runTask(fresh.loadAutoMaximizeVolumeSetting());
    EXPECT_FALSE(fresh.autoMaximizeVolume);
}

TEST_F(AudioSettingsStateTest, OneEntryPerDeviceId)
{
    // Entries are built from availableDevices set directly, without loading. Of the two devices
    // with id "3", only the first gets an entry.
    deviceProxy.availableDevices = {{QStringLiteral("3"), QStringLiteral("First"), QString()},
                                    {QStringLiteral("3"), QStringLiteral("Second"), QString()}};
    EXPECT_EQ(entryLabels(), (QStringList{"Default", "First"}));
}
