/*
 * Tests the settings proxies that ask the main window for settings, devices, account and modes
 * over the app/main_handler channel. ScriptedMainWindow installs itself as the multi-window
 * instance and sets a handler on the main engine's messenger. Every call a proxy makes then lands
 * in answer, is recorded, and gets the scripted value or throws. Tests using MainHandlerFixture go
 * through the real handler instead, so values written can be read back. The tests check how each
 * proxy falls back on missing or wrongly typed answers and when it keeps an old value.
 */
#include "app/modes/mode_storage.h"
#include "app/settings/remote_api_manager.h"
#include "app/settings/remote_config_manager.h"
#include "app/settings/remote_device_manager.h"
#include "app/settings/remote_mode_manager.h"
#include "platform/exception.h"
#include "support/log_capture.h"
#include "support/main_handler_fixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using platform::Value;
using platform::ValueList;
using platform::ValueMap;

namespace {

// The main window answers what the test scripts; every call is recorded.
class ScriptedMainWindow
{
public:
    ScriptedMainWindow()
    {
        // The facility is given the main engine and then installed globally, so proxies created
        // afterwards reach the handler below.
        facility.setMainEngine(&mainEngine);
        platform::MultiWindow::setInstance(&facility);
        mainEngine.messenger()->setHandler("app/main_handler", [this](platform::MethodCall call) {
            return answer(std::move(call));
        });
    }
    // Clears the global instance so nothing keeps pointing at this object after the test.
    ~ScriptedMainWindow() { platform::MultiWindow::setInstance(nullptr); }

    QHash<QString, Value> answers;
    QSet<QString> failing;
    QList<platform::MethodCall> calls;

private:
    QCoro::Task<Value> answer(platform::MethodCall call)
    {
        calls.append(call);
        // The call is recorded first; a method listed in failing then throws instead of answering,
        // like a failed call to the main window.
        if (failing.contains(call.method))
            throw Exception(QStringLiteral("no answer"));
        // An unscripted method answers with a default-constructed, invalid Value, as QHash::value
        // returns for a missing key.
        co_return answers.value(call.method);
    }

    platform::Engine mainEngine{platform::MultiWindow::mainWindowId, {}};
    // The window-creating callback ignores its arguments and does nothing.
    platform::MultiWindow facility{[](platform::Engine &, const QStringList &) {}};
};

ValueMap device(const QString &id, const QString &label)
{
    // The map shape that the getAvailableDevices and getSelectedDevice answers use for a device.
    return {{"id", id}, {"label", label}};
}

}

TEST(RemoteConfigManager, OddAnswersFallBackToEachSettingsDefault)
{
    ScriptedMainWindow main;
    // Each answer is of the wrong kind or an unknown word, so every setting takes its default
    // except the hotkey preset, which is valid.
    main.answers = {{"getAutoStartSetting", Value()},
                    {"getAutoMaximizeVolume", QString("yes")},
                    {"getLanguagePreference", qint64(4)},
                    {"getRecordingWindowCloseBehavior", QString("sometimes")},
                    {"getHotkeyPreset", QString("ctrlShift")}};
    RemoteConfigManager config;
    // Set beforehand so the test shows that an odd answer clears an earlier preference rather than
    // leaving it.
    config.languagePreference = "de";
    QSignalSpy changed(&config, &RemoteConfigManager::changed);
    runTask(config.loadAutoStartSetting());
    runTask(config.loadAutoMaximizeVolumeSetting());
    runTask(config.loadLanguagePreference());
    runTask(config.loadRecordingWindowCloseBehavior());
    runTask(config.loadHotkeyPreset());
    EXPECT_FALSE(config.autoStartEnabled);
    EXPECT_TRUE(config.autoMaximizeVolume);
    EXPECT_FALSE(config.languagePreference.has_value());
    EXPECT_EQ(config.recordingWindowCloseBehavior, RecordingWindowCloseBehavior::autoDetect);
    EXPECT_EQ(config.hotkeyPreset, QString("ctrlShift"));
    // Five loads give five change signals, so a fallback still notifies.
    EXPECT_EQ(changed.size(), 5);
}

TEST(RemoteConfigManager, AvailablePresetsToleratePartialItems)
{
    ScriptedMainWindow main;
    main.answers = {{"getAvailableHotkeyPresets",
                     ValueList{ValueMap{{"preset", "fnCtrl"}, {"displayName", "Fn+Ctrl"}}, QString("junk"),
                               ValueMap{{"preset", "ctrlShift"}}}}};
    RemoteConfigManager config;
    const QList<HotkeyPresetEntry> presets = runTask(config.loadAvailableHotkeyPresets());
    // A non-map item becomes an empty entry and a missing display name becomes empty, so the list
    // keeps all three items in order.
    EXPECT_EQ(presets, (QList<HotkeyPresetEntry>{{"fnCtrl", "Fn+Ctrl"}, {"", ""}, {"ctrlShift", ""}}));
}

// A value the main window did not store is never shown as saved.
TEST(RemoteConfigManager, ASetKeepsTheOldValueUnlessTheMainWindowConfirms)
{
    ScriptedMainWindow main;
    RemoteConfigManager config;
    QSignalSpy changed(&config, &RemoteConfigManager::changed);

    // The main window answers false, so the set throws and the old value, true, stays.
    main.answers["setAutoMaximizeVolume"] = false;
    EXPECT_THROW(runTask(config.setAutoMaximizeVolumeSetting(false)), Exception);
    EXPECT_TRUE(config.autoMaximizeVolume);

    main.failing.insert("setRecordingWindowCloseBehavior");
    EXPECT_THROW(runTask(config.setRecordingWindowCloseBehavior(RecordingWindowCloseBehavior::alwaysOpen)), Exception);
    EXPECT_EQ(config.recordingWindowCloseBehavior, RecordingWindowCloseBehavior::autoDetect);
    EXPECT_EQ(changed.size(), 0);

    // Only a true answer commits the new value, and changed is emitted once.
    main.answers["setRecordingWindowCloseBehavior"] = true;
    main.failing.clear();
    runTask(config.setRecordingWindowCloseBehavior(RecordingWindowCloseBehavior::alwaysOpen));
    EXPECT_EQ(config.recordingWindowCloseBehavior, RecordingWindowCloseBehavior::alwaysOpen);
    // The enum goes over the channel as its name under the key behavior.
    EXPECT_EQ(main.calls.last().arguments, (ValueMap{{"behavior", "alwaysOpen"}}));
    EXPECT_EQ(changed.size(), 1);
}

TEST(RemoteConfigManager, SettingsRoundTripThroughTheRealHandler)
{
    testsupport::MainHandlerFixture main;
    RemoteConfigManager config;
    runTask(config.setAutoStartSetting(true));
    runTask(config.setLanguagePreference(QString("de")));
    runTask(config.setAutoMaximizeVolumeSetting(false));
    runTask(config.setRecordingWindowCloseBehavior(RecordingWindowCloseBehavior::alwaysClose));

    RemoteConfigManager reread;
    runTask(reread.loadAutoStartSetting());
    runTask(reread.loadLanguagePreference());
    runTask(reread.loadAutoMaximizeVolumeSetting());
    runTask(reread.loadRecordingWindowCloseBehavior());
    // The preset was never set, so reading it back gives the handler's default, fnCtrl.
    runTask(reread.loadHotkeyPreset());
    EXPECT_TRUE(reread.autoStartEnabled);
    EXPECT_EQ(reread.languagePreference, QString("de"));
    EXPECT_FALSE(reread.autoMaximizeVolume);
    EXPECT_EQ(reread.recordingWindowCloseBehavior, RecordingWindowCloseBehavior::alwaysClose);
    EXPECT_EQ(reread.hotkeyPreset, QString("fnCtrl"));
}

TEST(RemoteDeviceManager, KeepsTheFirstDeviceOfEachIdAndFallsBackToAuto)
{
    ScriptedMainWindow main;
    main.answers = {{"getAvailableDevices",
                     ValueList{device("3", "USB Mic"), qint64(9), device("3", "Other"), device("5", "Headset")}},
                    {"getSelectedDevice", device("7", "Gone Mic")}};
    RemoteDeviceManager devices;
    runTask(devices.loadSelectedDevice());
    ASSERT_TRUE(devices.selectedDevice.has_value());
    // A device's hash is generateDeviceHash of its label.
    EXPECT_EQ(devices.selectedDevice->hash, RemoteDeviceManager::generateDeviceHash("Gone Mic"));

    runTask(devices.refreshAvailableDevices());
    ASSERT_EQ(devices.availableDevices.size(), 2);
    EXPECT_EQ(devices.availableDevices[0].label, QString("USB Mic"));
    EXPECT_EQ(devices.availableDevices[1].id, QString("5"));
    // The saved device is not listed, so the selection is cleared and sent to setSelectedDevice as
    // an invalid value.
    EXPECT_FALSE(devices.selectedDevice.has_value());
    EXPECT_EQ(main.calls.last().method, QString("setSelectedDevice"));
    EXPECT_FALSE(main.calls.last().arguments.isValid());
}

TEST(RemoteDeviceManager, AFailedListEmptiesItAndABadItemFailsTheWholeRefresh)
{
    ScriptedMainWindow main;
    RemoteDeviceManager devices;
    devices.availableDevices = {{"1", "Mic", "x"}};
    // An invalid answer leaves the old list untouched, while a list with one malformed item
    // replaces it with an empty list.
    main.answers["getAvailableDevices"] = Value();
    runTask(devices.refreshAvailableDevices());
    EXPECT_EQ(devices.availableDevices.size(), 1);

    main.answers["getAvailableDevices"] = ValueList{device("1", "Mic"), ValueMap{{"id", "2"}, {"label", qint64(4)}}};
    runTask(devices.refreshAvailableDevices());
    EXPECT_TRUE(devices.availableDevices.isEmpty());
}

// The sound server is away: the main window's listing fails, which says
// nothing about the chosen device.
TEST(RemoteDeviceManager, AFailedListingKeepsTheChoiceAndSaysItFailed)
{
    ScriptedMainWindow main;
    main.answers["getSelectedDevice"] = device("3", "USB Mic");
    main.failing.insert("getAvailableDevices");
    RemoteDeviceManager devices;
    // Seeded with the chosen device so the test can show that the choice survives the failed
    // listing.
    devices.availableDevices = {{"3", "USB Mic", RemoteDeviceManager::generateDeviceHash("USB Mic")}};
    runTask(devices.loadSelectedDevice());
    QSignalSpy changed(&devices, &RemoteDeviceManager::changed);
    // Captures log output from here on so the error message can be checked.
    testsupport::LogCapture log;
    runTask(devices.refreshAvailableDevices());
    EXPECT_TRUE(devices.listingFailed);
    EXPECT_TRUE(devices.availableDevices.isEmpty());
    ASSERT_TRUE(devices.selectedDevice.has_value());
    EXPECT_EQ(devices.selectedDevice->label, QString("USB Mic"));
    // The last recorded call is still the listing, so no setSelectedDevice reset followed.
    EXPECT_EQ(main.calls.last().method, QString("getAvailableDevices")) << "the choice was reset";
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(log.lines.contains("Error listing input devices via remote: Exception: no answer")) << log.lines.join('\n').toStdString();

    // Back, the server numbers its devices anew: the choice follows its label.
    main.failing.clear();
    main.answers["getAvailableDevices"] = ValueList{device("0", "USB Mic")};
    // The id changes from 3 to 0 while the label stays, and the selection ends up with id 0 and
    // the same hash.
    runTask(devices.refreshAvailableDevices());
    EXPECT_FALSE(devices.listingFailed);
    EXPECT_EQ(devices.selectedDevice,
              (AudioDevice{"0", "USB Mic", RemoteDeviceManager::generateDeviceHash("USB Mic")}));
    EXPECT_EQ(main.calls.last().method, QString("getAvailableDevices"));
}

TEST(RemoteApiManager, CopiesTheAccountAndFallsBackToSignedOut)
{
    ScriptedMainWindow main;
    // A partial map: email and first name are missing, so fullName is the last name alone.
    main.answers["checkLoginStatus"] = ValueMap{{"isLoggedIn", true}, {"maxCredits", qint64(100)},
                                                {"availableCredits", qint64(40)}, {"lastName", "Moreau"}};
    RemoteApiManager api;
    runTask(api.checkLoginStatus());
    EXPECT_EQ(api.isLoggedIn, true);
    EXPECT_EQ(api.availableCredits, 40);
    EXPECT_FALSE(api.email.has_value());
    EXPECT_EQ(api.fullName(), QString("Moreau"));

    QSignalSpy changed(&api, &RemoteApiManager::changed);
    // An invalid refresh answer leaves the account as it was and emits nothing.
    main.answers["refreshUserInfo"] = Value();
    runTask(api.refreshUserInfo());
    EXPECT_EQ(api.maxCredits, 100);
    EXPECT_EQ(changed.size(), 0);

    // A value of the wrong kind counts as a failure of the whole call.
    main.answers["checkLoginStatus"] = ValueMap{{"isLoggedIn", true}, {"maxCredits", "lots"}};
    // maxCredits given as text makes the whole call fail, so every field resets to signed out and
    // fullName falls back to its placeholder.
    runTask(api.checkLoginStatus());
    EXPECT_EQ(api.isLoggedIn, false);
    EXPECT_FALSE(api.maxCredits.has_value());
    EXPECT_FALSE(api.lastName.has_value());
    EXPECT_EQ(api.fullName(), QString("Unknown User"));
    api.firstName = "Ana";
    api.lastName = "Moreau";
    EXPECT_EQ(api.fullName(), QString("Ana Moreau"));
}

TEST(RemoteModeManager, ReorderFollowsTheListViewsConvention)
{
    testsupport::MainHandlerFixture main;
    struct Case
    {
        int oldIndex;
        int newIndex;
        QStringList order;
    };
    // When moving down, newIndex counts slots before removal, so 0 to 3 lands A at index 2, before
    // D. When moving up, the mode is inserted at newIndex itself.
    const Case cases[] = {{0, 3, {"B", "C", "A", "D"}}, {3, 0, {"D", "A", "B", "C"}}, {1, 1, {"A", "B", "C", "D"}}};
    for (const Case &row : cases) {
        QList<Mode> modes;
        for (const char *id : {"A", "B", "C", "D"}) {
            Mode mode = ModeStorage::defaultMode();
            mode.id = id;
            modes.append(mode);
        }
        // Stores the four modes in this order, so each row starts from A, B, C, D.
        runTask(ModeStorage::reorderModes(modes));
        RemoteModeManager manager;
        runTask(manager.loadModes());
        runTask(manager.reorderModes(row.oldIndex, row.newIndex));
        QStringList shown;
        for (const Mode &mode : manager.modes)
            shown.append(mode.id);
        EXPECT_EQ(shown, row.order) << row.oldIndex << "->" << row.newIndex;
        QStringList stored;
        // The stored order must match the shown one, so the reorder is written through to storage,
        // not kept only in the proxy.
        for (const Mode &mode : runTask(ModeStorage::getModes()))
            stored.append(mode.id);
        EXPECT_EQ(stored, row.order);
    }
}

TEST(RemoteModeManager, ChangesAreStoredAndTheMainWindowRefreshed)
{
    testsupport::MainHandlerFixture main;
    RemoteModeManager manager;
    Mode mode = ModeStorage::defaultMode();
    mode.id = "new";
    runTask(manager.saveMode(mode));
    ASSERT_TRUE(std::any_of(manager.modes.cbegin(), manager.modes.cend(), [](const Mode &m) { return m.id == "new"; }));
    runTask(manager.deleteMode("new"));
    EXPECT_FALSE(std::any_of(manager.modes.cbegin(), manager.modes.cend(), [](const Mode &m) { return m.id == "new"; }));
    // Save and delete each ask the main window once to rebuild the tray menu and once to refresh
    // modes, hence two of each.
    EXPECT_EQ(main.mainWindow.calls.count("rebuildTrayMenu"), 2);
    EXPECT_EQ(main.mainWindow.calls.count("refreshModes"), 2);
}
