#pragma once

#include "platform/method_channel.h"

#include <QHash>
#include <functional>

namespace platform {
class Autostart;
class BinaryMessenger;
}

// The main window's handler of "app/main_handler": the requests of the extra
// windows and of the settings' proxies for state the main window owns. A method
// it does not know answers null. It keeps no state of its own; what it needs of
// the recording window controller it finds in MainWindowAccess::instance() at
// the time of each call.
class MainHandler
{
public:
    static constexpr const char *channelName = "app/main_handler";

    using UrlOpener = std::function<void(const QString &address)>;

    // `openUrl` defaults to platform::openUrl (http, https and mailto only).
    explicit MainHandler(platform::Autostart &autostart, UrlOpener openUrl = {});

    // Serves the channel on the main window's messenger; the handler must
    // outlive the registration.
    void install(platform::BinaryMessenger &messenger);

    QCoro::Task<platform::Value> handleMethodCallback(platform::MethodCall call);

private:
    using Method = QCoro::Task<platform::Value> (MainHandler::*)(platform::Value arguments);

    // Input devices and modes.
    QCoro::Task<platform::Value> getSelectedDevice(platform::Value arguments);
    QCoro::Task<platform::Value> setSelectedDevice(platform::Value arguments);
    QCoro::Task<platform::Value> getAvailableDevices(platform::Value arguments);
    QCoro::Task<platform::Value> getModes(platform::Value arguments);
    QCoro::Task<platform::Value> saveMode(platform::Value arguments);
    QCoro::Task<platform::Value> deleteMode(platform::Value arguments);
    QCoro::Task<platform::Value> updateMode(platform::Value arguments);
    QCoro::Task<platform::Value> getActiveMode(platform::Value arguments);
    QCoro::Task<platform::Value> setActiveMode(platform::Value arguments);
    QCoro::Task<platform::Value> reorderModes(platform::Value arguments);

    // Account.
    QCoro::Task<platform::Value> checkLoginStatus(platform::Value arguments);
    QCoro::Task<platform::Value> getCredits(platform::Value arguments);
    QCoro::Task<platform::Value> refreshUserInfo(platform::Value arguments);
    QCoro::Task<platform::Value> onLoginSuccess(platform::Value arguments);
    QCoro::Task<platform::Value> deleteAccount(platform::Value arguments);

    // Preferences and the desktop.
    QCoro::Task<platform::Value> getAutoStartSetting(platform::Value arguments);
    QCoro::Task<platform::Value> setAutoStartSetting(platform::Value arguments);
    QCoro::Task<platform::Value> setActivationPolicy(platform::Value arguments);
    QCoro::Task<platform::Value> launchUrl(platform::Value arguments);
    QCoro::Task<platform::Value> getWelcomePreference(platform::Value arguments);
    QCoro::Task<platform::Value> setWelcomePreference(platform::Value arguments);
    QCoro::Task<platform::Value> setOnboardingCompleted(platform::Value arguments);
    QCoro::Task<platform::Value> requestPermissions(platform::Value arguments);
    QCoro::Task<platform::Value> setLanguage(platform::Value arguments);
    QCoro::Task<platform::Value> getLanguagePreference(platform::Value arguments);
    QCoro::Task<platform::Value> setLanguagePreference(platform::Value arguments);
    QCoro::Task<platform::Value> getRecordingWindowCloseBehavior(platform::Value arguments);
    QCoro::Task<platform::Value> setRecordingWindowCloseBehavior(platform::Value arguments);
    QCoro::Task<platform::Value> getAutoMaximizeVolume(platform::Value arguments);
    QCoro::Task<platform::Value> setAutoMaximizeVolume(platform::Value arguments);
    QCoro::Task<platform::Value> getApplicationSupportDirectory(platform::Value arguments);

    // The recording window controller, the picker and the hotkey.
    QCoro::Task<platform::Value> showLoginWindow(platform::Value arguments);
    QCoro::Task<platform::Value> getHotkeyPreset(platform::Value arguments);
    QCoro::Task<platform::Value> setHotkeyPreset(platform::Value arguments);
    QCoro::Task<platform::Value> getAvailableHotkeyPresets(platform::Value arguments);
    QCoro::Task<platform::Value> pickerDismissed(platform::Value arguments);
    QCoro::Task<platform::Value> pickerReady(platform::Value arguments);
    QCoro::Task<platform::Value> pickerIndexChanged(platform::Value arguments);
    QCoro::Task<platform::Value> pickerModeSelected(platform::Value arguments);
    QCoro::Task<platform::Value> restartHotkeyListener(platform::Value arguments);

    static const QHash<QString, Method> &methods();

    platform::Autostart &m_autostart;
    UrlOpener m_openUrl;
};
