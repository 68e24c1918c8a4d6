/*
 * Tests the tray_menu functions against a FakeTray: the order and state of the built menu, what
 * each item's key does when handled, the two-second device poll, quitting and sign-out. SetUp
 * installs a fake tray, clock, quit function, audio capture and input volume, plus singletons for
 * devices, volume, recording and updates. It also saves two modes with the second one active.
 * TearDown clears all of these again. Items are handled by key through handle(), calls to the
 * controller land in RecordingCommands, and the fake clock drives the poll, so timing is checked
 * by advancing it.
 */
#include "unit/account/account_fixture.h"

#include "app/audio/input_device_manager.h"
#include "app/audio/level_stream.h"
#include "app/audio/recording_service.h"
#include "app/audio/volume_controller.h"
#include "app/host_channels/clipboard_service.h"
#include "app/i18n/current_translations.h"
#include "app/modes/active_mode_manager.h"
#include "app/modes/mode_storage.h"
#include "app/startup/app_state.h"
#include "app/startup/package_version.h"
#include "app/tray/tray_commands.h"
#include "app/tray/tray_menu.h"
#include "app/updates/updater.h"
#include "fakes/fake_audio_capture.h"
#include "fakes/fake_tray.h"
#include "support/temp_preferences.h"
#include "unit/audio/fake_input_volume_command.h"
#include "support/test_modes.h"

#include <QClipboard>
#include <QRegularExpression>
#include <QGuiApplication>

namespace {

using fakes::ScriptedResponse;
using platform::TrayMenuItem;
using testsupport::testMode;
using namespace std::chrono_literals;

// The controller's side of the commands, recorded.
class RecordingCommands final : public TrayCommands
{
public:
    QCoro::Task<> showRecordingWindow() override { return record("showRecordingWindow"); }
    QCoro::Task<> openSettings() override { return record("openSettings"); }
    QCoro::Task<> onLogout() override { return record("onLogout"); }
    QCoro::Task<> showLoginWindow() override { return record("showLoginWindow"); }
    QCoro::Task<> refreshModes() override { return record("refreshModes"); }
    // Records the text with the call, so a test can compare the exact message.
    void showFailure(const QString &text) override { calls.append("showFailure " + text); }

    QStringList calls;

private:
    QCoro::Task<> record(QString name)
    {
        calls.append(std::move(name));
        co_return;
    }
};

// Update dialogs that append one word per outcome to a list owned by the fixture. The Updater that
// owns them is removed first in TearDown, while that list still exists.
struct RecordingDialogs final : UpdateDialogs
{
    explicit RecordingDialogs(QStringList &shown) : shown(shown) {}
    void showUpdateAvailable(const AppcastItem &, const QString &) override { shown.append("update"); }
    void showUpToDate(const QString &) override { shown.append("up to date"); }
    void showCheckFailed(const QString &) override { shown.append("failed"); }
    QStringList &shown;
};

class TrayMenuTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        // tray_menu owns the fake; the fixture keeps a raw pointer that is valid only until
        // TearDown replaces the tray.
        auto fakeTray = std::make_unique<fakes::FakeTray>();
        tray = fakeTray.get();
        tray_menu::setTray(std::move(fakeTray));
        tray_menu::setClock(&clock);
        tray_menu::setQuit([this](int code) { exitCodes.append(code); });
        // Devices with indices 0 and 1; ChoosingADevice relies on index 0 existing and 7 not.
        capture.devices = {{0, "Built-in Microphone"}, {1, "USB Headset"}};
        InputDeviceManager::setInstance(std::make_unique<InputDeviceManager>(capture));
        auto command = std::make_unique<FakeInputVolumeCommand>();
        volume = command.get();
        // Starting volume 40, which must come back on quit after a recording raised it to 100.
        volume->volume = 40;
        VolumeController::setInstance(std::make_unique<VolumeController>(nullptr, std::move(command)));
        RecordingService::setInstance(std::make_unique<RecordingService>(capture, VolumeController::instance(), clock));
        PackageVersion::cachedVersion = QStringLiteral("1.2.0");
        // Saves m1 and m2 in that order and makes m2 active, so the mode sub-menu starts with
        // mode_m2 checked.
        runTask(ModeStorage::reorderModes({testMode("m1", "cloud", "Dictate"), testMode("m2", "cloud", "Translate")}));
        runTask(ActiveModeManager::setActiveMode(testMode("m2", "cloud", "Translate")));
        AppState::isLoggedIn = false;
        AppState::lastTranscription.reset();
        // The update feed points at the test server, and this fixture scripts no response for it.
        Updater::setInstance(std::make_unique<Updater>(server.url("/appcast.xml"), "1.2.0", clock,
                                                       std::make_unique<RecordingDialogs>(updateDialogs)));
    }

    void TearDown() override
    {
        // The device poll is stopped before its tray is removed, so no tick can reach a missing
        // tray.
        Updater::setInstance(nullptr);
        tray_menu::stopDeviceRefresh();
        tray_menu::setTray(nullptr);
        tray_menu::setClock(nullptr);
        tray_menu::setQuit(nullptr);
        RecordingService::setInstance(nullptr);
        VolumeController::setInstance(nullptr);
        InputDeviceManager::setInstance(nullptr);
        PackageVersion::cachedVersion.reset();
        AppState::lastTranscription.reset();
        AppState::isLoggedIn = false;
        AccountTest::TearDown();
    }

    // With signedIn unset, the stored sign-in state decides the log-in entry.
    void build(std::optional<bool> signedIn = std::nullopt) { runTask(tray_menu::initTrayManager(signedIn)); }
    void handle(const QString &key)
    {
        // Looks the item up by key in the last menu set and fails the test if it is absent, then
        // handles it as a click would.
        const std::optional<TrayMenuItem> item = tray->itemByKey(key);
        ASSERT_TRUE(item) << key.toStdString();
        runTask(tray_menu::trayMenuHandle(*item, commands));
    }
    // The keys of the checked items of a sub-menu.
    QStringList checkedIn(const QString &submenu) const
    {
        QStringList checked;
        // Assumes the sub-menu exists and that every checked item has a key; both are dereferenced
        // without a check.
        const std::optional<TrayMenuItem> menu = tray->itemByKey(submenu);
        for (const TrayMenuItem &item : menu->submenu) {
            if (item.checked)
                checked.append(*item.key);
        }
        return checked;
    }
    QString deviceKey(const QString &label) const
    {
        // Device items are keyed by a hash of the label rather than an index, so a key follows its
        // device when positions change.
        return "device_hash_" + InputDeviceManager::generateDeviceHash(label);
    }

    testsupport::TempPreferences prefs;
    fakes::FakeAudioCapture capture;
    FakeInputVolumeCommand *volume = nullptr;
    fakes::FakeTray *tray = nullptr;
    RecordingCommands commands;
    QList<int> exitCodes;
    QStringList updateDialogs;
    // Set by the quit function in one test, to catch the volume at the moment of quitting.
    std::optional<int> volumeAtExit;
};

}

TEST_F(TrayMenuTest, TheMenuFromTopToBottom)
{
    build();
    using Kind = TrayMenuItem::Kind;
    struct Row { QString key; Kind kind; QString label; bool disabled; };
    const QList<Row> expected = {
        {"recording", Kind::Normal, "Start/Stop recording", false},
        {"copy_last_transcription", Kind::Normal, "Copy Last to Clipboard", true},
        {"settings", Kind::Normal, "Settings", false},
        {"", Kind::Separator, "", false},
        {"select_device", Kind::Submenu, "Input Device", false},
        {"", Kind::Separator, "", false},
        {"select_mode", Kind::Submenu, "Select Mode", false},
        {"", Kind::Separator, "", false},
        {"", Kind::Normal, "Version 1.2.0", true},
        {"check_updates", Kind::Normal, "Check for Updates...", false},
        {"", Kind::Separator, "", false},
        {"log_in_out", Kind::Normal, "Log In", false},
        {"exit_app", Kind::Normal, "Close the App", false},
    };
    const QList<TrayMenuItem> &menu = tray->contextMenu();
    ASSERT_EQ(menu.size(), expected.size());
    QSet<qint64> ids;
    for (int i = 0; i < menu.size(); ++i) {
        // Items without a key compare as empty strings.
        EXPECT_EQ(menu[i].key.value_or(""), expected[i].key) << i;
        EXPECT_EQ(menu[i].kind, expected[i].kind) << i;
        EXPECT_EQ(menu[i].label, expected[i].label) << i;
        EXPECT_EQ(menu[i].disabled, expected[i].disabled) << i;
        ids.insert(menu[i].id);
    }
    // Every top-level item has a distinct id.
    EXPECT_EQ(ids.size(), menu.size());

    QStringList devices;
    const std::optional<TrayMenuItem> deviceMenu = tray->itemByKey("select_device");
    for (const TrayMenuItem &item : deviceMenu->submenu)
        devices << item.label;
    EXPECT_EQ(devices, (QStringList{"Default", "Built-in Microphone", "USB Headset"}));
    // With no device chosen, the Auto entry is the one checked.
    EXPECT_EQ(checkedIn("select_device"), QStringList{"device_auto"});
    EXPECT_EQ(checkedIn("select_mode"), QStringList{"mode_m2"});
    EXPECT_EQ(tray->iconPath, ":/assets/icon.svg");
    EXPECT_TRUE(tray->iconIsTemplate);

    // Every build hands out fresh ids; the given sign-in state wins over the stored one.
    const qint64 oldId = tray->itemByKey("recording")->id;
    AppState::lastTranscription = QStringLiteral("last words");
    AppState::isLocalModelLoaded = true;
    // Passing true shows "Log out" even though the stored state still says signed out.
    build(true);
    AppState::isLocalModelLoaded = false;
    EXPECT_NE(tray->itemByKey("recording")->id, oldId);
    // The menu just replaced may still be open on screen; the one before it cannot.
    EXPECT_TRUE(tray->findMenuItem(oldId));
    EXPECT_FALSE(tray->itemByKey("copy_last_transcription")->disabled);
    EXPECT_EQ(tray->itemByKey("log_in_out")->label, "Log out");
    EXPECT_EQ(tray->iconPath, ":/assets/icon_model_loaded.svg");
    EXPECT_FALSE(tray->iconIsTemplate);
    build(true);
    // Two builds after oldId was issued, it no longer resolves.
    EXPECT_FALSE(tray->findMenuItem(oldId));
}

TEST_F(TrayMenuTest, ChoosingADevice)
{
    build();
    handle(deviceKey("USB Headset"));
    EXPECT_EQ(checkedIn("select_device"), QStringList{deviceKey("USB Headset")});
    // The choice is stored by label, not by hash.
    EXPECT_EQ(runTask(prefs.store().getString("selected_input_device_label")), QString("USB Headset"));

    handle("device_auto");
    EXPECT_EQ(checkedIn("select_device"), QStringList{"device_auto"});

    // A device that went away since the menu was built: the menu is rebuilt, nothing is chosen.
    const TrayMenuItem gone = *tray->itemByKey(deviceKey("USB Headset"));
    capture.devices = {{0, "Built-in Microphone"}};
    const int menus = tray->menusSet;
    // The manager is refreshed so it no longer lists the headset, and then the stale item from the
    // earlier menu is handled.
    runTask(InputDeviceManager::instance().refreshAvailableDevices());
    runTask(tray_menu::trayMenuHandle(gone, commands));
    // Exactly one more setContextMenu call, the rebuild, and Auto stays checked.
    EXPECT_EQ(tray->menusSet, menus + 1);
    EXPECT_EQ(checkedIn("select_device"), QStringList{"device_auto"});

    // An item keyed by device index: 7 matches no device and throws, while 0 picks the built-in
    // microphone.
    TrayMenuItem byId;
    byId.key = "device_7";
    EXPECT_THROW(runTask(tray_menu::trayMenuHandle(byId, commands)), Exception);
    byId.key = "device_0";
    runTask(tray_menu::trayMenuHandle(byId, commands));
    EXPECT_EQ(checkedIn("select_device"), QStringList{deviceKey("Built-in Microphone")});
}

TEST_F(TrayMenuTest, ChoosingAMode)
{
    build();
    handle("mode_m1");
    EXPECT_EQ(runTask(ActiveModeManager::getActiveModeId()), QString("m1"));
    EXPECT_EQ(checkedIn("select_mode"), QStringList{"mode_m1"});
    // Choosing a mode asks the controller to refresh modes once.
    EXPECT_EQ(commands.calls, QStringList{"refreshModes"});

    // The mode was deleted since the menu was built: the first mode becomes active.
    runTask(ActiveModeManager::setActiveMode(testMode("m2", "cloud", "Translate")));
    build();
    const TrayMenuItem deleted = *tray->itemByKey("mode_m2");
    runTask(ModeStorage::deleteMode("m2"));
    runTask(tray_menu::trayMenuHandle(deleted, commands));
    EXPECT_EQ(runTask(ActiveModeManager::getActiveModeId()), QString("m1"));
    EXPECT_EQ(checkedIn("select_mode"), QStringList{"mode_m1"});
}

TEST_F(TrayMenuTest, TheDevicePollRebuildsOnlyWhenTheDevicesShownChange)
{
    build();
    // Started twice on purpose; the second start must not add a second poll.
    tray_menu::startDeviceRefresh();
    tray_menu::startDeviceRefresh();
    const int menus = tray->menusSet;

    // Plugged in: shown within 2 s, once, although the poll was started twice.
    capture.devices.append({2, "Podcast Mic"});
    // 1999 ms is one short of the 2 s period, so there is no rebuild yet; the next millisecond
    // brings exactly one.
    clock.advance(1999ms);
    EXPECT_EQ(tray->menusSet, menus);
    clock.advance(1ms);
    EXPECT_EQ(tray->menusSet, menus + 1);
    EXPECT_TRUE(tray->itemByKey(deviceKey("Podcast Mic")));

    // Nothing changed: the menu stays as it was.
    clock.advance(2s);
    EXPECT_EQ(tray->menusSet, menus + 1);

    // One device replaced by another: the same count, and still the other one is shown.
    capture.devices.last() = {2, "Other Mic"};
    clock.advance(2s);
    EXPECT_EQ(tray->menusSet, menus + 2);
    EXPECT_TRUE(tray->itemByKey(deviceKey("Other Mic")));
    EXPECT_FALSE(tray->itemByKey(deviceKey("Podcast Mic")));

    // A rebuild that fails (a mode list that cannot be read) is logged, the
    // poll goes on and tries again until the menu shows the devices.
    runTask(prefs.store().setString("saved_modes", "not a list"));
    capture.devices.removeLast();
    clock.advance(2s);
    // The failed rebuild sets no menu, so the count is unchanged.
    EXPECT_EQ(tray->menusSet, menus + 2);
    // With a valid mode list again, the next tick rebuilds and catches up with the removed device.
    runTask(ModeStorage::reorderModes({testMode("m1")}));
    clock.advance(2s);
    EXPECT_EQ(tray->menusSet, menus + 3);
    EXPECT_FALSE(tray->itemByKey(deviceKey("Other Mic")));
    capture.devices.append({3, "Third Mic"});
    clock.advance(2s);
    EXPECT_EQ(tray->menusSet, menus + 4);
    EXPECT_TRUE(tray->itemByKey(deviceKey("Third Mic")));

    tray_menu::stopDeviceRefresh();
    EXPECT_FALSE(tray_menu::isDeviceRefreshRunning());
    capture.devices.append({3, "Late Mic"});
    clock.advance(10s);
    // After the stop, ten seconds of ticks and a new device bring no rebuild.
    EXPECT_EQ(tray->menusSet, menus + 4);
}

// The manager refreshes itself when the sound server reports a change, and the
// settings choose through it: the poll finds the manager's list already current,
// and the menu follows all the same.
TEST_F(TrayMenuTest, TheDevicePollShowsWhatTheManagerHasNowWhoeverRefreshedIt)
{
    InputDeviceManager &devices = InputDeviceManager::instance();
    const auto device = [&](const QString &label) {
        // Finds a device in the manager by the hash of its label; the result is empty when the
        // manager does not list it.
        return devices.getDeviceByHash(InputDeviceManager::generateDeviceHash(label));
    };
    build();
    handle(deviceKey("USB Headset"));
    tray_menu::startDeviceRefresh();

    // Plugged in while the program runs.
    capture.setDevices({{0, "Built-in Microphone"}, {1, "USB Headset"}, {2, "LateHeadset"}});
    // The manager already knows the new device before any poll tick; the poll only has to show it.
    ASSERT_TRUE(device("LateHeadset"));
    clock.advance(2s);
    EXPECT_TRUE(tray->itemByKey(deviceKey("LateHeadset")));
    EXPECT_EQ(checkedIn("select_device"), QStringList{deviceKey("USB Headset")});

    // Chosen in the settings, then Auto again there.
    runTask(devices.saveSelectedDevice(device("LateHeadset")));
    clock.advance(2s);
    EXPECT_EQ(checkedIn("select_device"), QStringList{deviceKey("LateHeadset")});
    runTask(devices.saveSelectedDevice(std::nullopt));
    clock.advance(2s);
    EXPECT_EQ(checkedIn("select_device"), QStringList{"device_auto"});

    // The chosen one unplugged: the manager turns back to Auto by itself.
    handle(deviceKey("LateHeadset"));
    capture.setDevices({{0, "Built-in Microphone"}, {1, "USB Headset"}});
    // Unplugging the chosen device clears the manager's selection before any poll tick.
    ASSERT_FALSE(devices.selectedDevice());
    clock.advance(2s);
    EXPECT_FALSE(tray->itemByKey(deviceKey("LateHeadset")));
    EXPECT_EQ(checkedIn("select_device"), QStringList{"device_auto"});
}

TEST_F(TrayMenuTest, CommandsForTheController)
{
    build();
    handle("recording");
    handle("settings");
    handle("log_in_out");
    handle("check_updates");
    TrayMenuItem unknown;
    unknown.key = "nothing_like_this";
    runTask(tray_menu::trayMenuHandle(unknown, commands));
    // Signed out, log_in_out asks for the login window; check_updates and the unknown key add no
    // controller call.
    EXPECT_EQ(commands.calls, (QStringList{"showRecordingWindow", "openSettings", "showLoginWindow"}));
    // The interactive update check runs on its own and shows its outcome.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !updateDialogs.isEmpty(); }, 10000));
    // With no scripted appcast response, the check ends in the failure dialog after exactly one
    // request.
    EXPECT_EQ(updateDialogs, QStringList{"failed"});
    EXPECT_EQ(server.requests("GET", "/appcast.xml").size(), 1);

    // Copy puts the last text on the clipboard again and pastes nothing.
    QGuiApplication::clipboard()->setText("something else");
    handle("copy_last_transcription");
    // With no last transcription, the clipboard is left as it was.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "something else");
    AppState::lastTranscription = QStringLiteral("the last dictation");
    handle("copy_last_transcription");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "the last dictation");

    tray_menu::startDeviceRefresh();
    handle("exit_app");
    EXPECT_EQ(exitCodes, QList<int>{0});
    // Quitting passes exit code 0 to the quit function and also stops the device poll.
    EXPECT_FALSE(tray_menu::isDeviceRefreshRunning());
}

TEST_F(TrayMenuTest, QuittingDuringARecordingPutsTheVolumeBackFirst)
{
    build();
    // Starting the recording raises the input volume to 100; waiting until idle ensures that set
    // has happened.
    ASSERT_TRUE(runTask(RecordingService::instance().startRecording(std::nullopt)));
    runTask(VolumeController::instance().waitUntilIdle());
    ASSERT_EQ(volume->sets, QList<int>{100});
    // The new quit function also notes the volume, so 40 seen there proves the volume was restored
    // before quitting.
    tray_menu::setQuit([this](int code) {
        exitCodes.append(code);
        volumeAtExit = volume->volume;
    });
    handle("exit_app");
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_EQ(volumeAtExit, 40);
    EXPECT_FALSE(RecordingService::instance().isRecording());
}

TEST_F(TrayMenuTest, SigningOutFromTheTray)
{
    // The revoke endpoint answers 200, so the back-end sign-out succeeds.
    server.on("POST", QStringLiteral("/api/v1/auth/user/refresh_token_revoke/"), ScriptedResponse::json(200, "{}"));
    signIn(QStringLiteral("access-1"), 3600, QStringLiteral("refresh-1"), 30 * 86400);
    AppState::isLoggedIn = true;
    build();
    EXPECT_EQ(tray->itemByKey("log_in_out")->label, "Log out");
    handle("log_in_out");
    // The controller's sign-out and the rebuild run after the back-end sign-out, on their own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray->itemByKey("log_in_out")->label == "Log In"; }, 10000));
    EXPECT_FALSE(AppState::isLoggedIn);
    EXPECT_EQ(commands.calls, QStringList{"onLogout"});
    EXPECT_EQ(tray->itemByKey("log_in_out")->label, "Log In");
    // The refresh token is revoked exactly once.
    EXPECT_EQ(server.requests("POST", QStringLiteral("/api/v1/auth/user/refresh_token_revoke/")).size(), 1);
}

// A locked keyring keeps the stored sign-in: the user is signed out all the
// same and is told what stayed behind.
TEST_F(TrayMenuTest, SigningOutWithALockedKeyringSaysTheSignInStayedStored)
{
    server.on("POST", QStringLiteral("/api/v1/auth/user/refresh_token_revoke/"), ScriptedResponse::json(200, "{}"));
    signIn(QStringLiteral("access-1"), 3600, QStringLiteral("refresh-1"), 30 * 86400);
    AppState::isLoggedIn = true;
    build();
    // The keyring is locked only while signing out.
    keyring->setLocked(true);
    handle("log_in_out");
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray->itemByKey("log_in_out")->label == "Log In"; }, 10000));
    keyring->setLocked(false);
    EXPECT_FALSE(AppState::isLoggedIn);
    EXPECT_TRUE(commands.calls.contains("onLogout"));
    const QStringList failures = commands.calls.filter(QRegularExpression("^showFailure "));
    // Exactly one failure is shown, with the translated text saying the sign-in was not removed.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.first(), "showFailure " + t.account.session.signInNotRemoved());
}
