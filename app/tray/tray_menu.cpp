/*
 * Builds the tray icon's whole context menu from the app's current state, keeps its device
 * sub-menu in step through a background poll, and carries out clicked items. initTrayManager
 * collects the icon, version, devices, modes and sign-in state, builds every item with an id from
 * the tray, and sets the list in one call. Device and mode choices save first and then call it
 * again, so a change shows only through a full rebuild. One static Shared holds the tray, the
 * poll's clock, the quit hook and a generation counter that ends older poll loops.
 */
#include "app/tray/tray_menu.h"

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
#include "app/updates/updater.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <algorithm>

using platform::TrayMenuItem;
using platform::debugLog;
using namespace std::chrono_literals;

namespace tray_menu {
namespace {

// Pause before each device check; a loop reads its generation only after waking, so a stopped poll
// can sleep up to this long before it ends.
constexpr auto devicePollInterval = 2s;

// updateTrayIcon shows the second icon while the local model is loaded and this one otherwise.
const QString plainIcon = QStringLiteral(":/assets/icon.svg");
const QString modelLoadedIcon = QStringLiteral(":/assets/icon_model_loaded.svg");

// The hash and auto keys both begin with deviceKeyPrefix, so trayMenuHandle sends every key
// starting "device_" to selectDevice, which must test the hash prefix before treating the rest as
// a device id.
const QString deviceMenuKey = QStringLiteral("select_device");
const QString deviceKeyPrefix = QStringLiteral("device_");
const QString deviceHashKeyPrefix = QStringLiteral("device_hash_");
const QString deviceAutoKey = QStringLiteral("device_auto");
const QString modeKeyPrefix = QStringLiteral("mode_");

// State for the whole process, reached only through shared().
struct Shared
{
    // Created on first use by tray() unless setTray gave one first.
    std::unique_ptr<platform::Tray> tray;
    // Not owned; null means the system clock.
    platform::Clock *clock = nullptr;
    // Empty means quitApp falls back to QCoreApplication::exit.
    std::function<void(int)> quit;
    // Each start or stop of the poll ends the loops started before it.
    quint64 pollGeneration = 0;
    // Only read back by isDeviceRefreshRunning; loops stop by the generation, not by this flag.
    bool pollRunning = false;
};

// A function-local static, built on the first call whatever the order of static initialisation.
Shared &shared()
{
    static Shared state;
    return state;
}

platform::Clock &pollClock()
{
    return shared().clock ? *shared().clock : platform::Clock::system();
}

// Each item draws its id from tray.nextItemId() when built, so every rebuild draws ids again for
// all items, sub-menu entries included.
TrayMenuItem item(platform::Tray &tray, std::optional<QString> key, TrayMenuItem::Kind kind, QString label)
{
    TrayMenuItem built;
    built.id = tray.nextItemId();
    built.key = std::move(key);
    built.kind = kind;
    built.label = std::move(label);
    return built;
}

TrayMenuItem action(platform::Tray &tray, const QString &key, QString label)
{
    return item(tray, key, TrayMenuItem::Kind::Normal, std::move(label));
}

TrayMenuItem checkbox(platform::Tray &tray, const QString &key, QString label, bool checked)
{
    TrayMenuItem built = item(tray, key, TrayMenuItem::Kind::Checkbox, std::move(label));
    built.checked = checked;
    return built;
}

TrayMenuItem separator(platform::Tray &tray)
{
    return item(tray, std::nullopt, TrayMenuItem::Kind::Separator, {});
}

// One check box of the device sub-menu. The poll compares keys and checks only:
// a key names its device by the label's hash, and a language change shows at
// the next rebuild, as for every other label.
struct DeviceEntry
{
    QString key;
    QString label;
    bool checked = false;
};

// The device sub-menu for the manager's devices and choice as they are now.
QList<DeviceEntry> deviceEntries(const InputDeviceManager &devices)
{
    const std::optional<QString> selected = devices.getSelectedDeviceHash();
    // Automatic comes first, checked when no device hash is stored; each available device follows
    // in the manager's order, checked when its hash equals the stored one. With "h2" stored and
    // devices h1, h2: auto unchecked, h1 unchecked, h2 checked.
    QList<DeviceEntry> entries{{deviceAutoKey, t.audio.auto_(), !selected}};
    for (const AudioDevice &device : devices.availableDevices())
        entries.append({deviceHashKeyPrefix + device.hash, device.label, selected == device.hash});
    return entries;
}

// Built from deviceEntries in the same order, which lets menuShows compare the set menu with fresh
// entries position by position.
TrayMenuItem deviceMenu(platform::Tray &tray, const InputDeviceManager &devices)
{
    TrayMenuItem menu = item(tray, deviceMenuKey, TrayMenuItem::Kind::Submenu, t.audio.inputDevice());
    for (const DeviceEntry &entry : deviceEntries(devices))
        menu.submenu.append(checkbox(tray, entry.key, entry.label, entry.checked));
    return menu;
}

// Whether the menu set last shows these devices and this choice. The manager
// also refreshes itself when the sound server reports a change, so its list
// before the poll's own refresh says nothing about what the menu shows.
bool menuShows(const platform::Tray &tray, const QList<DeviceEntry> &entries)
{
    for (const TrayMenuItem &menu : tray.contextMenu()) {
        if (menu.key != deviceMenuKey)
            continue;
        // The four-iterator std::equal also requires equal lengths, so an added or removed device
        // counts as a change; labels are not compared.
        return std::equal(menu.submenu.begin(), menu.submenu.end(), entries.begin(), entries.end(),
                          [](const TrayMenuItem &shown, const DeviceEntry &entry) {
                              return shown.key == entry.key && shown.checked == entry.checked;
                          });
    }
    // No device sub-menu has been set yet, so the poll rebuilds.
    return false;
}

// One check box per stored mode, keyed "mode_" plus its id; none is checked when there is no
// active id or it matches no mode.
TrayMenuItem modeMenu(platform::Tray &tray, const QList<Mode> &modes, const std::optional<QString> &activeId)
{
    TrayMenuItem menu = item(tray, QStringLiteral("select_mode"), TrayMenuItem::Kind::Submenu, t.selectMode());
    for (const Mode &mode : modes)
        menu.submenu.append(checkbox(tray, modeKeyPrefix + mode.id, mode.name, activeId == mode.id));
    return menu;
}

// The loop behind startDeviceRefresh: sleep, stop if a later start or stop has moved the
// generation on, refresh the manager's list, and rebuild the menu only when it no longer matches.
QCoro::Task<> runDevicePoll(quint64 generation)
{
    for (;;) {
        co_await pollClock().sleep(devicePollInterval);
        if (generation != shared().pollGeneration)
            co_return;
        // A failing refresh or rebuild is logged and the loop keeps polling.
        try {
            auto refresh = InputDeviceManager::instance().refreshAvailableDevices();
            co_await refresh;
            // Compared after this poll's own refresh; a rebuild refreshes the list once more
            // before it builds.
            if (!menuShows(tray(), deviceEntries(InputDeviceManager::instance()))) {
                auto rebuild = initTrayManager();
                co_await rebuild;
            }
        } catch (...) {
            debugLog(QStringLiteral("Error refreshing devices in tray: ") + currentExceptionText(std::current_exception()));
        }
    }
}

// Three key forms: "device_hash_<hash>" picks by hash, "device_auto" leaves device empty so the
// saved choice becomes automatic, and any other "device_<id>" picks by id among the available
// devices.
QCoro::Task<> selectDevice(QString key)
{
    InputDeviceManager &devices = InputDeviceManager::instance();
    std::optional<AudioDevice> device;
    if (key.startsWith(deviceHashKeyPrefix)) {
        const QString hash = key.mid(deviceHashKeyPrefix.size());
        device = devices.getDeviceByHash(hash);
        // A hash the manager no longer knows saves nothing; the menu is only rebuilt.
        if (!device) {
            debugLog(QStringLiteral("Device not found for hash: ") + hash);
            auto rebuild = initTrayManager();
            co_await rebuild;
            co_return;
        }
    } else if (key != deviceAutoKey) {
        const QString id = key.mid(deviceKeyPrefix.size());
        for (const AudioDevice &available : devices.availableDevices()) {
            if (available.id == id)
                device = available;
        }
        // Unlike a missing hash, a missing id fails the click.
        if (!device)
            throw Exception(QStringLiteral("Device not found"));
    }
    // Rebuilt after the save so the check marks follow the stored choice.
    auto save = devices.saveSelectedDevice(device);
    co_await save;
    auto rebuild = initTrayManager();
    co_await rebuild;
}

QCoro::Task<> selectMode(QString modeId, TrayCommands &controller)
{
    const QList<Mode> modes = co_await ModeStorage::getModes();
    // An id that matches no stored mode falls back to the first one.
    Mode chosen = modes.first();
    for (const Mode &mode : modes) {
        if (mode.id == modeId) {
            chosen = mode;
            break;
        }
    }
    // Activate, then let the controller reload its modes, then rebuild so the check mark moves.
    auto activate = ActiveModeManager::setActiveMode(chosen);
    co_await activate;
    auto refresh = controller.refreshModes();
    co_await refresh;
    auto rebuild = initTrayManager();
    co_await rebuild;
}

// A recording still running when the process ends would leave the microphone's
// volume raised: the recorder stops and the restore finishes first.
QCoro::Task<> quitApp()
{
    // Moves the generation on so the poll ends at its next wake instead of polling again.
    stopDeviceRefresh();
    RecordingService &recorder = RecordingService::instance();
    if (recorder.isRecording()) {
        auto stop = recorder.stopRecording();
        co_await stop;
    }
    auto restored = VolumeController::instance().waitUntilIdle();
    co_await restored;
    // The hook from setQuit replaces QCoreApplication::exit when set; the exit code is 0 either
    // way.
    if (shared().quit)
        shared().quit(0);
    else
        QCoreApplication::exit(0);
}

// Runs from AppState's logout callback: the controller's own sign-out, then a rebuild given false
// so the item offers sign-in without reading AppState::isLoggedIn.
QCoro::Task<> finishLogout(TrayCommands &controller)
{
    auto logout = controller.onLogout();
    co_await logout;
    auto rebuild = initTrayManager(false);
    co_await rebuild;
}

}

// Created lazily: the desktop's tray on the first call unless setTray gave one before.
platform::Tray &tray()
{
    auto &tray = shared().tray;
    if (!tray) {
        tray = platform::makeSystemTray();
        // The tray's menu is a widget: it must go while the application still
        // exists, not with this file's statics after it. The application's
        // destructor runs its post routines first, also when no event loop
        // ended (a program that never ran one, or left it by other means).
        qAddPostRoutine([] { shared().tray.reset(); });
    }
    return *tray;
}

// Replaces the current tray; the old one is destroyed with its unique_ptr.
void setTray(std::unique_ptr<platform::Tray> tray)
{
    shared().tray = std::move(tray);
}

// Kept as a raw pointer, so the caller keeps the clock alive while the poll runs; nullptr returns
// to the system clock.
void setClock(platform::Clock *clock)
{
    shared().clock = clock;
}

void setQuit(std::function<void(int)> quit)
{
    shared().quit = std::move(quit);
}

// The second argument to setIcon is true only with the plain icon.
QCoro::Task<> updateTrayIcon()
{
    const bool loaded = AppState::isLocalModelLoaded;
    auto set = tray().setIcon(loaded ? modelLoadedIcon : plainIcon, !loaded);
    co_await set;
}

// Awaits each source in turn: the icon, the package version so cachedVersion is filled, the stored
// device choice before the device list, then the modes and the active mode id. The items are then
// built in a fixed order and set in one setContextMenu call.
QCoro::Task<> initTrayManager(std::optional<bool> isLoggedIn)
{
    auto icon = updateTrayIcon();
    co_await icon;
    co_await PackageVersion::getVersionAsync();

    InputDeviceManager &devices = InputDeviceManager::instance();
    co_await devices.loadSelectedDevice();
    co_await devices.refreshAvailableDevices();

    const QList<Mode> modes = co_await ModeStorage::getModes();
    const std::optional<QString> activeModeId = co_await ActiveModeManager::getActiveModeId();
    const bool signedIn = isLoggedIn.value_or(AppState::isLoggedIn);

    platform::Tray &target = tray();
    QList<TrayMenuItem> menu;
    menu.append(action(target, QStringLiteral("recording"), t.startStopRecording()));
    TrayMenuItem copy = action(target, QStringLiteral("copy_last_transcription"), t.copyLastTranscription());
    // Disabled while there is no transcription to copy.
    copy.disabled = !AppState::lastTranscription;
    menu.append(copy);
    menu.append(action(target, QStringLiteral("settings"), t.settings()));
    menu.append(separator(target));
    menu.append(deviceMenu(target, devices));
    menu.append(separator(target));
    menu.append(modeMenu(target, modes, activeModeId));
    menu.append(separator(target));
    const std::optional<QString> &version = PackageVersion::cachedVersion;
    // Keyless and disabled: it only shows the cached version, or the unknown text when none was
    // read.
    TrayMenuItem versionLine = item(target, std::nullopt, TrayMenuItem::Kind::Normal,
                                    version ? t.version(*version) : PackageVersion::unknownVersion);
    versionLine.disabled = true;
    menu.append(versionLine);
    menu.append(action(target, QStringLiteral("check_updates"), t.checkForUpdates()));
    menu.append(separator(target));
    // An isLoggedIn given by the caller wins over AppState.
    menu.append(action(target, QStringLiteral("log_in_out"), signedIn ? t.logout() : t.login()));
    menu.append(action(target, QStringLiteral("exit_app"), t.exit()));
    auto set = target.setContextMenu(menu);
    co_await set;
}

// Each start moves the generation on, so an older loop ends at its next wake and only the newest
// keeps polling. From generation 3, a start makes it 4; loop 3 wakes, sees 4 and returns.
void startDeviceRefresh()
{
    Shared &state = shared();
    ++state.pollGeneration;
    state.pollRunning = true;
    platform::startDetached(runDevicePoll(state.pollGeneration), QStringLiteral("Device poll of the tray"));
}

// Only moves the generation on; a loop in the middle of a refresh or rebuild finishes it and ends
// after its next sleep.
void stopDeviceRefresh()
{
    Shared &state = shared();
    ++state.pollGeneration;
    state.pollRunning = false;
}

bool isDeviceRefreshRunning()
{
    return shared().pollRunning;
}

// Routes by key: prefixes for devices and modes, exact keys for the rest; an item without a key
// becomes an empty key and is only logged as unknown. The recording window and the update check
// are started detached, so the handler returns without waiting for them.
QCoro::Task<> trayMenuHandle(TrayMenuItem item, TrayCommands &controller)
{
    const QString key = item.key.value_or(QString());
    if (key.startsWith(deviceKeyPrefix)) {
        auto select = selectDevice(key);
        co_await select;
    } else if (key.startsWith(modeKeyPrefix)) {
        auto select = selectMode(key.mid(modeKeyPrefix.size()), controller);
        co_await select;
    } else if (key == QLatin1String("recording")) {
        platform::startDetached(controller.showRecordingWindow(), QStringLiteral("Recording from the tray"));
    } else if (key == QLatin1String("copy_last_transcription")) {
        // Nothing is copied when there is no last transcription.
        if (AppState::lastTranscription) {
            auto copy = ClipboardService::copyText(*AppState::lastTranscription);
            co_await copy;
        }
    } else if (key == QLatin1String("settings")) {
        auto open = controller.openSettings();
        co_await open;
    } else if (key == QLatin1String("log_in_out")) {
        // Chooses by AppState::isLoggedIn at click time, not by the label the menu shows.
        if (AppState::isLoggedIn) {
            // The user is signed out even when the stored sign-in stays behind; they learn of it.
            QString failure;
            try {
                auto logout = AppState::performLogout([&controller] {
                    platform::startDetached(finishLogout(controller), QStringLiteral("Sign-out from the tray"));
                });
                co_await logout;
            } catch (const Exception &error) {
                // Only Exception is caught here; other errors leave the handler.
                failure = error.message();
            }
            if (!failure.isEmpty()) {
                debugLog(QStringLiteral("Error logging out: ") + failure);
                controller.showFailure(t.account.session.signInNotRemoved());
            }
        } else {
            auto show = controller.showLoginWindow();
            co_await show;
        }
    } else if (key == QLatin1String("check_updates")) {
        platform::startDetached(Updater::instance().checkForUpdates(), QStringLiteral("Update check from the tray"));
    } else if (key == QLatin1String("exit_app")) {
        auto quit = quitApp();
        co_await quit;
    } else {
        debugLog(QStringLiteral("Unknown menu item clicked: ") + key);
    }
}

}
