#pragma once

#include "app/dictation/recording_form_state.h"
#include "app/tray/tray_commands.h"
#include "app/updates/updater.h"
#include "platform/tray.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ConfirmDialogs;
class ModePickerControl;
class RecordingWindowAccess;

namespace platform {
class WindowControl;
}

// The main window's controller: the sign-in state, the hotkey, showing and
// hiding the floating recording window, the hand-over to the settings view and
// back, and the window, tray and application events. The screen draws its
// state and forwards clicks; `changed` asks for a rebuild.
class RecordingWindowState : public QObject, public UpdaterListener, public TrayCommands
{
    Q_OBJECT

public:
    // What the settings view offers the controller (set by the screen).
    struct SettingsView
    {
        std::function<bool()> hasSubPage;
        std::function<void()> popRoutes;
    };

    RecordingWindowState(platform::WindowControl *window, std::unique_ptr<ConfirmDialogs> dialogs,
                         QObject *parent = nullptr);
    ~RecordingWindowState() override;

    // The live controller, or null.
    static RecordingWindowState *instance();

    void setSettingsView(SettingsView view) { m_settingsView = std::move(view); }
    // The screen's live recording panel, or null (signed out, settings open).
    void setForm(RecordingFormState *form) { m_form = form; }
    RecordingFormState *form() const { return m_form; }

    // Registers the controller and starts the start-up sequence; returns at once.
    void start();
    void dispose();

    // How long the keyring is left alone before it is read again.
    static constexpr std::chrono::seconds keyringRetryInterval{15};

    // True until the keyring has told whether the user is signed in.
    bool isCheckingLogin() const { return m_isCheckingLogin; }
    // The start-up sign-in check has ended, its token refresh included.
    bool isLoginCheckFinished() const { return m_loginCheckFinished; }
    // The keyring could not be read at start (locked, no Secret Service): the
    // window says so instead of asking for a sign-in, until it can be read.
    bool isKeyringUnavailable() const { return m_keyringUnavailable; }
    // The desktop has no tray: the window says how it comes back.
    bool showsNoTrayNotice() const { return m_noTrayNotice; }
    bool isSettingsOpen() const { return m_isSettingsOpen; }
    // The window's title, by what it shows: the settings, the login screen or
    // the recording window.
    QString windowTitle() const;
    bool isLoggedIn() const;
    std::optional<QPoint> savedPosition() const { return m_savedPosition; }
    bool isPositioned() const { return m_isPositioned; }

    // Sign-in.
    void onLoginSuccess();
    QCoro::Task<> onLogout() override;
    QCoro::Task<> restartHotkeyListener();

    // The recording toggle behind a short press and the tray's item.
    QCoro::Task<> showRecordingWindow() override;
    QCoro::Task<> showLoginWindow() override;
    QCoro::Task<> openSettings() override;
    QCoro::Task<> refreshModes() override;
    void showFailure(const QString &text) override;
    QCoro::Task<> openSettingsWithConfirmation();
    QCoro::Task<> closeSettings();

    // Hotkey callbacks.
    void onShortPress();
    void onLongPress();
    QCoro::Task<> handleLongPress();

    // The mode picker's main-window side.
    ModePickerControl &picker() const { return *m_picker; }

    // Window and application events.
    QCoro::Task<> onWindowClose();
    void onWindowMoved();
    void onApplicationResumed();
    void onTrayIconPressed();
    void onTrayMenuItemClicked(qint64 id);

    void onUpdaterCheckingForUpdate() override;
    void onUpdaterUpdateAvailable(const AppcastItem &item) override;
    void onUpdaterUpdateNotAvailable() override;
    void onUpdaterError(const QString &error) override;

    // The start-up sequence and the token check after a return to the
    // foreground, waited for by tests.
    QCoro::Task<> initializeAsync();
    QCoro::Task<> handleAppResume();
    QCoro::Task<> handleLoginRequired();

signals:
    void changed();
    // A failure the screen shows over whatever it shows.
    void failureShown(const QString &text);

private:
    // What the stored tokens say; `refreshNeeded`: signed in with an expired
    // access token and a valid refresh token.
    enum class LoginCheck { signedIn, refreshNeeded, signedOut, keyringUnavailable };

    QCoro::Task<LoginCheck> readLoginState();
    QCoro::Task<> checkLoginStatus();
    // Refreshes the access token; false when its failure ends the sign-in.
    static QCoro::Task<bool> refreshKeepsSignIn();
    // What a sign-in from the stored tokens starts: the leftover offer, the
    // periodic token check and the account figures, after the refresh when
    // the access token has expired.
    QCoro::Task<> continueSignedIn(bool refreshFirst);
    // The credits and the maximum recording time, as the back-end reports them.
    static QCoro::Task<> refreshAccountFigures();
    QCoro::Task<> waitForKeyring();
    QCoro::Task<> offerLeftoverRecording();
    QCoro::Task<> attemptTokenCheckWithKeychainRetry();
    QCoro::Task<> initializeHotkeys();
    QCoro::Task<> prepareWindowForSettings();
    void restoreWindowAfterSettings();
    QCoro::Task<bool> cancelDownloadIfConfirmed();
    QCoro::Task<bool> closeSettingsIfConfirmed();
    // False when the controller went while it waited.
    QCoro::Task<bool> waitForLoginCheck();
    QCoro::Task<> toggleFromHotkey(bool shortPress);
    QCoro::Task<> runTrayCommand(platform::TrayMenuItem item);
    void setLoggedIn(bool loggedIn);
    // The recording role hides its window on every change of sign-in or
    // settings state that lands in it; nothing else hides it.
    void hideIfRecordingRole();
    void setCrashReportUser();
    // Shown without focus at its remembered place; fails when the host has no window.
    QCoro::Task<> showAtRecordingPosition();
    QCoro::Task<> moveToRecordingPosition();

    QPointer<platform::WindowControl> m_window;
    std::unique_ptr<ConfirmDialogs> m_dialogs;
    ModePickerControl *m_picker;
    std::unique_ptr<RecordingWindowAccess> m_access;
    SettingsView m_settingsView;
    QPointer<RecordingFormState> m_form;

    bool m_isCheckingLogin = true;
    bool m_loginCheckFinished = false;
    // The start-up has built the tray (with whatever sign-in state it found).
    bool m_trayBuilt = false;
    bool m_keyringUnavailable = false;
    bool m_isSettingsOpen = false;
    bool m_noTrayNotice = false;
    std::optional<QPoint> m_savedPosition;
    bool m_isPositioned = false;
    bool m_started = false;
    bool m_disposed = false;
    std::vector<QMetaObject::Connection> m_connections;
};
