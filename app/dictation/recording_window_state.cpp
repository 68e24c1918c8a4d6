/*
 * Controls the main window's roles and the entry points into dictation: the sign-in check at
 * start-up, tray and hotkey handling, opening and closing settings, and placing the window for
 * recording. start registers this object as the live controller, wires the tray, updater, window
 * and application signals, and launches initializeAsync and the picker pre-launch; dispose undoes
 * that once. RecordingWindow reads its flags (checking sign-in, settings open, keyring
 * unavailable, no-tray notice) on every `changed` signal, while the signed-in status itself lives
 * in AppState::isLoggedIn. Most work runs in detached coroutines that hold a QPointer to this
 * object and stop after any await that finds it destroyed.
 */
#include "app/dictation/recording_window_state.h"

#include "app/account/api_service.h"
#include "app/account/auth_token_manager.h"
#include "app/account/token_refresh_service.h"
#include "app/audio/input_device_manager.h"
#include "app/audio/leftover_recordings.h"
#include "app/audio/temporary_recording_dir.h"
#include "app/crash_reports/breadcrumbs.h"
#include "app/crash_reports/crash_report_client.h"
#include "app/dictation/confirm_dialogs.h"
#include "app/dictation/dictation_pipeline.h"
#include "app/dictation/recording_window_access.h"
#include "app/dictation/recording_form_state.h"
#include "app/hotkey/global_hotkey_listener.h"
#include "app/host_channels/host_messenger.h"
#include "app/host_channels/window_utils.h"
#include "app/i18n/current_translations.h"
#include "app/modes/active_mode_manager.h"
#include "app/modes/mode_storage.h"
#include "app/picker/mode_picker_control.h"
#include "app/startup/app_state.h"
#include "app/support/service_clock.h"
#include "app/tray/tray_menu.h"
#include "app/transcription/local/local_transcription_service.h"
#include "app/ui/window_config.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/http_client.h"
#include "platform/log.h"
#include "platform/method_channel.h"
#include "platform/preferences.h"
#include "platform/signal_awaiter.h"
#include "platform/window_control.h"

#include <QGuiApplication>

using namespace std::chrono_literals;
using platform::debugLog;
using platform::startDetached;

namespace {

// The host channel that onWindowClose uses to switch the activation policy.
const QString windowLevelChannel = QStringLiteral("window_level_channel");

QPointer<RecordingWindowState> &liveController()
{
    // A QPointer, so instance() gives null once the controller is destroyed, even if dispose never
    // ran.
    static QPointer<RecordingWindowState> controller;
    return controller;
}

// A plain case-sensitive substring test. refreshKeepsSignIn lowercases the text first so that its
// lowercase words match.
bool mentionsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

// Logs and swallows any exception from one start-up step, so initializeAsync continues with the
// next step.
QCoro::Task<> guardedStep(QCoro::Task<> task, const char *what)
{
    try {
        co_await task;
    } catch (...) {
        debugLog(QStringLiteral("Start-up step failed (") + QLatin1String(what) + QStringLiteral("): ")
                 + currentExceptionText(std::current_exception()));
    }
}

// A locked or unavailable keychain: the Secret Service's own failure, or the
// codes the system keychain reports.
bool isKeychainFailure(std::exception_ptr error, const QString &text)
{
    // The numeric codes are matched as substrings anywhere in the error text.
    return TokenRefreshService::isKeychainLockedError(error) || mentionsAny(text, {"-25308", "-25293", "-25300"});
}

// The back-end could not be reached or failed itself (5xx): nothing was refused.
bool isOutage(std::exception_ptr error)
{
    try {
        // The exception is rethrown only to test its type. Any HttpException counts as an outage
        // before the refresh service's own server-failure test is tried.
        std::rethrow_exception(error);
    } catch (const platform::HttpException &) {
        return true;
    } catch (...) {
    }
    return TokenRefreshService::isServerFailure(error);
}

}

RecordingWindowState::RecordingWindowState(platform::WindowControl *window, std::unique_ptr<ConfirmDialogs> dialogs,
                                           QObject *parent)
    : QObject(parent), m_window(window), m_dialogs(std::move(dialogs))
{
    // The picker gets two callbacks: one that opens the recording window and one that returns the
    // current form state.
    m_picker = new ModePickerControl({[this] { return showRecordingWindow(); }, [this] { return form(); }},
                                     serviceClock(), this);
    // While the picker shows, Esc belongs to it and never reaches the recording.
    connect(m_picker, &ModePickerControl::pickerOpenChanged, this,
            [](bool open) { MacOSHotkeyListener::instance().yieldEscToPicker(open); });
}

RecordingWindowState::~RecordingWindowState()
{
    dispose();
}

RecordingWindowState *RecordingWindowState::instance()
{
    return liveController();
}

QString RecordingWindowState::windowTitle() const
{
    if (m_isSettingsOpen)
        return t.settings();
    if (!m_isCheckingLogin && !AppState::isLoggedIn)
        return t.loginPage.title();
    return QStringLiteral("Murmelo");
}

bool RecordingWindowState::isLoggedIn() const
{
    return AppState::isLoggedIn;
}

void RecordingWindowState::start()
{
    // A second call does nothing, so the signals are never connected twice.
    if (m_started)
        return;
    m_started = true;
    liveController() = this;
    platform::Tray &tray = tray_menu::tray();
    // Without a tray the window is the only way in: say so until the user has closed it once.
    m_noTrayNotice = !tray.isAvailable();
    // The tray outlives this controller, so the connections are kept for dispose to disconnect.
    m_connections.push_back(connect(&tray, &platform::Tray::iconMouseDown, this, &RecordingWindowState::onTrayIconPressed));
    m_connections.push_back(
        connect(&tray, &platform::Tray::iconRightMouseDown, this, &RecordingWindowState::onTrayIconPressed));
    m_connections.push_back(
        connect(&tray, &platform::Tray::menuItemClicked, this, &RecordingWindowState::onTrayMenuItemClicked));
    Updater::instance().addListener(this);
    // The first update check is delayed by three seconds.
    startDetached(Updater::instance().checkForUpdatesWithDelay(3s), QStringLiteral("First update check"));
    if (m_window) {
        m_connections.push_back(connect(m_window, &platform::WindowControl::windowClose, this,
                                        [this] { startDetached(onWindowClose(), QStringLiteral("Window close")); }));
        m_connections.push_back(connect(m_window, &platform::WindowControl::windowMoved, this,
                                        &RecordingWindowState::onWindowMoved));
    }
    // The cast fails outside a GUI application, and then returning to the app triggers no token
    // check.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_connections.push_back(
            connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    onApplicationResumed();
            }));
    }
    // The inter-window access exists only when a main messenger exists.
    if (platform::BinaryMessenger *messenger = host_channels::mainMessenger())
        m_access = std::make_unique<RecordingWindowAccess>(*this, *messenger);
    // The start-up runs up to its first wait before the picker is asked for.
    startDetached(initializeAsync(), QStringLiteral("Recording window start-up"));
    startDetached(m_picker->preLaunchModePicker(), QStringLiteral("Mode picker pre-launch"));
}

void RecordingWindowState::dispose()
{
    // Does nothing before start and runs at most once, so both the window's destructor and this
    // object's destructor can call it.
    if (!m_started || m_disposed)
        return;
    m_disposed = true;
    if (liveController() == this)
        liveController() = nullptr;
    m_picker->closePickerIfOpen();
    MacOSHotkeyListener::instance().dispose();
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    Updater::instance().removeListener(this);
    // Destroying the access object removes its channel handler and clears the MainWindowAccess
    // instance.
    m_access.reset();
}

// The steps run in a fixed order: preferences, then the detached sign-in check, the model unload
// timeout, the active mode, the tray, device refresh, hotkeys and the local model warm-up. Each
// await is followed by a check that the controller still exists.
QCoro::Task<> RecordingWindowState::initializeAsync()
{
    QPointer self(this);
    // Connects to the sound server without waiting for it: its first listing
    // comes while the start-up runs, mostly before the tray's first menu.
    InputDeviceManager::instance();
    startDetached(
        []() -> QCoro::Task<> {
            co_await ModeStorage::getModes();
        }(),
        QStringLiteral("Reading the modes"));
    // Each step is guarded on its own: a corrupt stored value, a locked
    // keyring or a missing tray must never leave the hotkey or the tray dead.
    {
        auto guarded = guardedStep(platform::Preferences::instance().reload(), "preferences");
        co_await guarded;
    }
    if (!self)
        co_return;
    // Installed before the sign-in check starts: a refresh it leaves running
    // may find the sign-in refused at any time.
    TokenRefreshService::onLoginRequired = []() -> QCoro::Task<> {
        if (RecordingWindowState *controller = instance())
            co_await controller->handleLoginRequired();
    };
    // The keyring (an unlock prompt may hold it) and the back-end (a refresh
    // may wait for minutes) are never waited for here: the tray and the
    // hotkey come first, and the check finishes beside them.
    startDetached(checkLoginStatus(), QStringLiteral("Sign-in check"));
    {
        auto guarded = guardedStep(AppState::loadModelUnloadTimeout(), "model unload timeout");
        co_await guarded;
    }
    if (!self)
        co_return;
    {
        auto guarded = guardedStep(ActiveModeManager::ensureActiveMode(), "active mode");
        co_await guarded;
    }
    if (!self)
        co_return;
    // Set before the tray is built, so a sign-in check that finishes during the build still
    // triggers a rebuild.
    m_trayBuilt = true;
    {
        auto guarded = guardedStep(tray_menu::initTrayManager(), "tray");
        co_await guarded;
    }
    if (!self)
        co_return;
    tray_menu::startDeviceRefresh();
    startDetached(initializeHotkeys(), QStringLiteral("Hotkey start"));
    startDetached(transcription_service::warmUpLocalTranscription(), QStringLiteral("Local model warm-up"));
}

// Both tokens are read before deciding. A valid access token means signedIn; otherwise a valid
// refresh token means refreshNeeded, and neither means signedOut. A keychain failure gives
// keyringUnavailable, and any other exception gives signedOut.
QCoro::Task<RecordingWindowState::LoginCheck> RecordingWindowState::readLoginState()
{
    try {
        auto accessCheck = AuthTokenManager::hasValidAccessToken();
        const bool validAccess = co_await accessCheck;
        auto refreshCheck = AuthTokenManager::hasValidRefreshToken();
        const bool validRefresh = co_await refreshCheck;
        if (validAccess)
            co_return LoginCheck::signedIn;
        co_return validRefresh ? LoginCheck::refreshNeeded : LoginCheck::signedOut;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // The tokens may well be there: a sign-in page would ask for one the user has.
        if (isKeychainFailure(error, currentExceptionText(error)))
            co_return LoginCheck::keyringUnavailable;
    }
    co_return LoginCheck::signedOut;
}

// Gives false only when the refresh failed and the error looks like neither a connection problem,
// an outage nor a keychain failure. For example, "Socket closed" lowercases to text containing
// "socket" and gives true.
QCoro::Task<bool> RecordingWindowState::refreshKeepsSignIn()
{
    try {
        auto refresh = TokenRefreshService::refreshAccessToken();
        co_await refresh;
        co_return true;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        const QString text = currentExceptionText(error).toLower();
        if (mentionsAny(text, {"network", "connection", "timeout", "resolve", "socket"}))
            co_return true;
        // An unreachable or failing back-end is an outage, not a refusal: the
        // tokens stay, and the next dictation or check tries again.
        if (isOutage(error))
            co_return true;
        co_return isKeychainFailure(error, text);
    }
}

QCoro::Task<> RecordingWindowState::refreshAccountFigures()
{
    auto credits = ApiService::refreshCreditsIfLoggedIn();
    co_await credits;
    RecordingFormState::refreshMaxRecordingDuration();
}

// Ends the sign-in check. refreshNeeded counts as signed in; the refresh itself happens in
// continueSignedIn.
QCoro::Task<> RecordingWindowState::checkLoginStatus()
{
    QPointer self(this);
    auto reading = readLoginState();
    const LoginCheck check = co_await reading;
    if (!self)
        co_return;
    const bool loggedIn = check == LoginCheck::signedIn || check == LoginCheck::refreshNeeded;
    // Cleared before setLoggedIn emits `changed`. Waiters in waitForLoginCheck therefore see the
    // outcome on that signal.
    m_isCheckingLogin = false;
    m_keyringUnavailable = check == LoginCheck::keyringUnavailable;
    setLoggedIn(loggedIn);
    // A signed-in user starts with the recording window hidden until a hotkey or the tray opens
    // it.
    hideIfRecordingRole();
    // The host leaves the window hidden until its screen knows what it shows.
    if (!loggedIn && m_window && !m_window->isVisible())
        m_window->show();
    // A tray built before the outcome shows the wrong sign-in item.
    if (m_trayBuilt)
        startDetached(tray_menu::initTrayManager(), QStringLiteral("Tray rebuild after the sign-in check"));
    // Polling continues in the background until the keyring answers.
    if (m_keyringUnavailable)
        startDetached(waitForKeyring(), QStringLiteral("Waiting for the keyring"));
    if (loggedIn) {
        auto signedIn = continueSignedIn(check == LoginCheck::refreshNeeded);
        co_await signedIn;
    }
    // Marked finished only after the signed-in continuation, including any token refresh, has
    // completed.
    if (self)
        m_loginCheckFinished = true;
}

QCoro::Task<> RecordingWindowState::continueSignedIn(bool refreshFirst)
{
    QPointer self(this);
    // Runs before the refresh, so crash reports name the user even if the refresh is slow.
    setCrashReportUser();
    startDetached(offerLeftoverRecording(), QStringLiteral("Offering a leftover recording"));
    if (refreshFirst) {
        // Meanwhile a press records; its transcription waits for this refresh.
        auto refresh = refreshKeepsSignIn();
        const bool keep = co_await refresh;
        if (!self)
            co_return;
        if (!keep) {
            // A refusal has already signed the user out through the refresh service.
            if (AppState::isLoggedIn)
                co_await handleLoginRequired();
            co_return;
        }
    }
    // The refresh, or a refusal reported meanwhile, may already have signed the user out.
    if (!AppState::isLoggedIn)
        co_return;
    // Automatic refresh starts only once the sign-in is known to hold.
    TokenRefreshService::startAutoRefresh();
    // Beside the tray and the hotkey, never before them: a slow back-end
    // must not keep the user from dictating.
    startDetached(refreshAccountFigures(), QStringLiteral("Credits refresh"));
}

// Retries the sign-in check every keyringRetryInterval while the keyring stays unavailable. Signed
// out clears the flag and emits `changed`, so the login page replaces the keyring notice. Signed
// in follows the same path as checkLoginStatus and also rebuilds the tray.
QCoro::Task<> RecordingWindowState::waitForKeyring()
{
    QPointer self(this);
    while (true) {
        // Named tasks throughout: GCC 12 mishandles temporaries awaited inside a loop.
        auto pause = serviceClock().sleep(keyringRetryInterval);
        co_await pause;
        // The flag is re-read after every pause, so clearing it anywhere ends the loop.
        if (!self || !m_keyringUnavailable)
            co_return;
        auto reading = readLoginState();
        const LoginCheck check = co_await reading;
        if (!self)
            co_return;
        if (check == LoginCheck::keyringUnavailable)
            continue;
        m_keyringUnavailable = false;
        if (check == LoginCheck::signedOut) {
            emit changed();
            co_return;
        }
        setLoggedIn(true);
        hideIfRecordingRole();
        startDetached(tray_menu::initTrayManager(true), QStringLiteral("Tray rebuild after the keyring opened"));
        auto signedIn = continueSignedIn(check == LoginCheck::refreshNeeded);
        co_await signedIn;
        co_return;
    }
}

QCoro::Task<> RecordingWindowState::offerLeftoverRecording()
{
    QPointer self(this);
    auto folderTask = getTemporaryRecordingDir();
    const QString folder = co_await folderTask;
    const std::optional<QString> leftover = leftover_recordings::keepNewest(folder);
    // A leftover is offered only to an idle form in an existing window. The form is not
    // interrupted while it records or transcribes.
    if (!self || !leftover || !m_form || !m_window || m_form->isBusy())
        co_return;
    m_form->offerLeftoverRecording(*leftover);
    try {
        auto showing = showAtRecordingPosition();
        co_await showing;
    } catch (...) {
        // If showing at the recording position fails, the window is shown plainly so the offer
        // stays visible.
        if (self && m_window)
            m_window->show();
    }
    if (self && m_form)
        m_form->startEscListener();
}

void RecordingWindowState::setLoggedIn(bool loggedIn)
{
    // Writes the global flag and emits `changed`, so the window rebuilds for the new status.
    AppState::isLoggedIn = loggedIn;
    emit changed();
}

void RecordingWindowState::hideIfRecordingRole()
{
    // Hides only in the signed-in recording role. Settings and the login page stay on screen.
    if (AppState::isLoggedIn && !m_isSettingsOpen && m_window)
        m_window->hide();
}

void RecordingWindowState::setCrashReportUser()
{
    // Leaves the crash-report user unchanged when no email is known.
    if (ApiService::email)
        CrashReportClient::instance().setUser(ApiService::email);
}

QCoro::Task<> RecordingWindowState::initializeHotkeys()
{
    QPointer self(this);
    // Both callbacks record the hotkey breadcrumb even after the controller is gone. They call
    // into it only while the QPointer is set.
    auto started = MacOSHotkeyListener::instance().startListening(
        [self] {
            SentryBreadcrumbs::hotkeyTriggered();
            if (self)
                self->onShortPress();
        },
        [self] {
            SentryBreadcrumbs::hotkeyTriggered();
            if (self)
                self->onLongPress();
        });
    co_await started;
}

QCoro::Task<> RecordingWindowState::restartHotkeyListener()
{
    QPointer self(this);
    // Same callbacks as initializeHotkeys, but without the breadcrumbs.
    auto restarted = MacOSHotkeyListener::instance().restartListening(
        [self] {
            if (self)
                self->onShortPress();
        },
        [self] {
            if (self)
                self->onLongPress();
        });
    co_await restarted;
}

void RecordingWindowState::onShortPress()
{
    // While the picker is open, a short press cycles its mode instead of toggling the recording.
    if (m_picker->isPickerOpen()) {
        m_picker->cyclePickerMode();
        return;
    }
    startDetached(toggleFromHotkey(true), QStringLiteral("Hotkey short press"));
}

void RecordingWindowState::onLongPress()
{
    startDetached(toggleFromHotkey(false), QStringLiteral("Hotkey long press"));
}

QCoro::Task<bool> RecordingWindowState::waitForLoginCheck()
{
    QPointer self(this);
    // `changed` is also emitted for reasons unrelated to the check, so the flag is re-tested after
    // each signal. Gives false if the controller is destroyed while waiting.
    while (m_isCheckingLogin) {
        auto outcome = platform::nextSignal(this, &RecordingWindowState::changed);
        co_await outcome;
        if (!self)
            co_return false;
    }
    co_return true;
}

QCoro::Task<> RecordingWindowState::toggleFromHotkey(bool shortPress)
{
    // The hotkey runs before the keyring has told whether the user is signed
    // in; a press meanwhile waits for that answer.
    auto known = waitForLoginCheck();
    if (!co_await known)
        co_return;
    // Signed out shows the login window. Signed in, a short press opens or toggles the recording
    // and a long press opens the mode picker.
    if (!AppState::isLoggedIn)
        co_await showLoginWindow();
    else if (shortPress)
        co_await showRecordingWindow();
    else
        co_await handleLongPress();
}

QCoro::Task<> RecordingWindowState::handleLongPress()
{
    QPointer self(this);
    // A long press while the picker is open is ignored. Otherwise a running download and open
    // settings each need confirming before the picker shows.
    if (m_picker->isPickerOpen())
        co_return;
    if (!co_await cancelDownloadIfConfirmed() || !self)
        co_return;
    if (m_isSettingsOpen) {
        if (!co_await closeSettingsIfConfirmed() || !self)
            co_return;
    }
    co_await m_picker->showModePicker();
}

void RecordingWindowState::onLoginSuccess()
{
    // The window hides before the tray rebuild starts, because the signed-in user now has the
    // recording role.
    setLoggedIn(true);
    hideIfRecordingRole();
    CrashReportClient::instance().setUser(ApiService::email);
    SentryBreadcrumbs::loginStateChanged(true);
    startDetached(tray_menu::initTrayManager(true), QStringLiteral("Tray rebuild after sign-in"));
    RecordingFormState::refreshMaxRecordingDuration();
}

QCoro::Task<> RecordingWindowState::handleLoginRequired()
{
    QPointer self(this);
    // The window switches to the login page first. The tray is rebuilt with its signed-out item
    // before the login window is focused.
    setLoggedIn(false);
    auto rebuild = tray_menu::initTrayManager(false);
    co_await rebuild;
    if (!self)
        co_return;
    co_await showLoginWindow();
}

QCoro::Task<> RecordingWindowState::onLogout()
{
    QPointer self(this);
    setLoggedIn(false);
    CrashReportClient::instance().setUser(std::nullopt);
    SentryBreadcrumbs::loginStateChanged(false);
    // Settings are closed first, so the window leaves the settings role before it is reshaped for
    // the login page.
    if (m_isSettingsOpen)
        co_await closeSettings();
    if (!self)
        co_return;
    try {
        if (!m_window)
            throw Exception(QStringLiteral("The main window is gone"));
        // Reshapes the window into a centred dialog of login size. A failure is only logged, and
        // the login window is still shown afterwards.
        m_window->setSize(WindowConfig::getLoginSize());
        m_window->center(platform::CenterOn::DisplayUnderPointer);
        m_window->setTitleBarStyle(platform::TitleBarStyle::Normal);
        m_window->setDialogFrame();
    } catch (...) {
        debugLog(QStringLiteral("Error configuring window for logout: ")
                 + currentExceptionText(std::current_exception()));
    }
    co_await showLoginWindow();
}

void RecordingWindowState::onApplicationResumed()
{
    startDetached(handleAppResume(), QStringLiteral("Token check after resume"));
}

QCoro::Task<> RecordingWindowState::handleAppResume()
{
    QPointer self(this);
    // Waits five seconds after the app becomes active, then checks tokens only if the user is
    // still signed in.
    co_await serviceClock().sleep(5s);
    if (!self || !AppState::isLoggedIn)
        co_return;
    co_await attemptTokenCheckWithKeychainRetry();
}

QCoro::Task<> RecordingWindowState::attemptTokenCheckWithKeychainRetry()
{
    // Up to three attempts, 15 seconds apart, and only keychain failures are retried. A keychain
    // locked twice and then open succeeds on the third attempt, about 30 seconds later; any other
    // failure ends the check after logging.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // Named tasks throughout: GCC 12 mishandles temporaries awaited inside a loop.
        std::exception_ptr failure;
        try {
            auto accessCheck = AuthTokenManager::hasValidAccessToken();
            const bool validAccess = co_await accessCheck;
            auto refreshCheck = AuthTokenManager::hasValidRefreshToken();
            const bool validRefresh = co_await refreshCheck;
            // A refresh is attempted only when the access token has lapsed but the refresh token
            // is still valid.
            if (validRefresh && !validAccess) {
                auto refresh = TokenRefreshService::refreshAccessToken();
                co_await refresh;
            }
            // The refresh may have signed the user out, so automatic refresh starts only if they
            // are still signed in.
            if (AppState::isLoggedIn)
                TokenRefreshService::startAutoRefresh();
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        const QString text = currentExceptionText(failure);
        debugLog(QStringLiteral("Token check after resume failed: ") + text);
        if (!isKeychainFailure(failure, text) || attempt == 3)
            co_return;
        auto pause = serviceClock().sleep(15s);
        co_await pause;
    }
}

QCoro::Task<bool> RecordingWindowState::cancelDownloadIfConfirmed()
{
    // Every download the settings start runs on this service, whichever page
    // started it.
    if (!transcription_service::localTranscriptionService().isDownloading())
        co_return true;
    const bool yes = co_await m_dialogs->confirm(ConfirmDialogs::Question::cancelDownload);
    if (!yes)
        co_return false;
    transcription_service::localTranscriptionService().cancelDownload();
    co_return true;
}

QCoro::Task<bool> RecordingWindowState::closeSettingsIfConfirmed()
{
    QPointer self(this);
    // Asks only when the settings are below their home page. The home page closes without a
    // question.
    if (m_settingsView.hasSubPage && m_settingsView.hasSubPage()) {
        const bool yes = co_await m_dialogs->confirm(ConfirmDialogs::Question::leaveSettingsSubPage);
        if (!yes || !self)
            co_return false;
    }
    co_await closeSettings();
    // Waits 100 ms after closing before the caller goes on.
    co_await serviceClock().sleep(100ms);
    co_return true;
}

QCoro::Task<> RecordingWindowState::showRecordingWindow()
{
    QPointer self(this);
    if (!co_await cancelDownloadIfConfirmed() || !self)
        co_return;
    bool settingsJustClosed = false;
    if (m_isSettingsOpen) {
        if (!co_await closeSettingsIfConfirmed() || !self)
            co_return;
        settingsJustClosed = true;
    }
    if (!m_window)
        co_return;
    // A hidden window, or one just back from settings, is shown and starts recording. A window
    // already visible toggles instead: a recording is stopped and transcribed, an idle form starts
    // recording, and a busy form is left alone.
    if (!m_window->isVisible() || settingsJustClosed) {
        const bool loggedIn = AppState::isLoggedIn;
        try {
            // Signed in, the window appears at the recording position without taking focus. Signed
            // out, it appears as a regular window in the dock.
            if (loggedIn) {
                auto showing = showAtRecordingPosition();
                co_await showing;
            } else {
                window_utils::showInDock();
                window_utils::setWindowAsRegular();
                m_window->show();
            }
        } catch (...) {
            debugLog(QStringLiteral("Failed to show/position window: ")
                     + currentExceptionText(std::current_exception()));
            // If positioning fails, the window is still shown plainly and the recording still
            // starts.
            if (self && m_window)
                m_window->show();
        }
        if (!self)
            co_return;
        if (RecordingFormState *form = m_form) {
            form->startEscListener();
            startDetached(form->startRecording(), QStringLiteral("Recording start"));
        }
        co_return;
    }
    RecordingFormState *form = m_form;
    if (!form)
        co_return;
    if (form->isRecording())
        co_await form->stopAndTranscribe();
    else if (!form->isBusy())
        co_await form->startRecording();
}

QCoro::Task<> RecordingWindowState::showAtRecordingPosition()
{
    QPointer self(this);
    co_await moveToRecordingPosition();
    if (!self || !m_window)
        co_return;
    // Marked positioned before showing, so user moves from now on are saved by onWindowMoved.
    m_isPositioned = true;
    window_utils::hideFromDock();
    auto shown = window_utils::showWindowWithoutFocus();
    // Throws when the host has nothing to show. Callers catch this and fall back to a plain show.
    if (!co_await shown)
        throw Exception(QStringLiteral("The host has no window to show"));
}

QCoro::Task<> RecordingWindowState::moveToRecordingPosition()
{
    QPoint target;
    // A position the user dragged to, or the one saved before settings, wins over the computed
    // offset. Callers have already checked m_window.
    if (m_savedPosition)
        target = *m_savedPosition;
    else
        target = window_utils::getOffsetRecordingWindow().toPoint();
    m_window->setPosition(target);
    co_return;
}

QCoro::Task<> RecordingWindowState::showLoginWindow()
{
    // Dock and activation-policy failures are only logged. The window is still shown and focused.
    try {
        window_utils::showInDock();
        window_utils::setWindowAsRegular();
    } catch (...) {
        debugLog(QStringLiteral("Failed to set activation policy: ") + currentExceptionText(std::current_exception()));
    }
    if (!m_window)
        co_return;
    if (!m_window->isVisible())
        m_window->show();
    m_window->focus();
}

QCoro::Task<> RecordingWindowState::openSettings()
{
    co_await openSettingsWithConfirmation();
}

QCoro::Task<> RecordingWindowState::openSettingsWithConfirmation()
{
    QPointer self(this);
    // A running recording is discarded only after the user confirms. Declining leaves both the
    // recording and the window's role unchanged.
    if (RecordingFormState *form = m_form; form && form->isRecording()) {
        const bool yes = co_await m_dialogs->confirm(ConfirmDialogs::Question::discardRecording);
        if (!yes || !self)
            co_return;
        // m_form is re-read because the form may have been removed during the dialog.
        if (m_form)
            co_await m_form->cancelRecording();
    }
    if (!self)
        co_return;
    co_await prepareWindowForSettings();
    if (!self)
        co_return;
    // The flag is set only after the window is reshaped, so the rebuild that follows puts the
    // settings page into an already resized window.
    m_isSettingsOpen = true;
    emit changed();
    SentryBreadcrumbs::windowEvent(QStringLiteral("Settings opened"));
}

QCoro::Task<> RecordingWindowState::prepareWindowForSettings()
{
    QPointer self(this);
    try {
        if (!m_window)
            throw Exception(QStringLiteral("The main window is gone"));
        // The recording position is saved only from the signed-in recording role. Reopening while
        // settings are open would otherwise store the settings window's place.
        if (AppState::isLoggedIn && !m_isSettingsOpen) {
            try {
                m_savedPosition = m_window->position();
            } catch (...) {
                debugLog(QStringLiteral("Error saving position before settings: ")
                         + currentExceptionText(std::current_exception()));
            }
        }
        // Cleared so that the centring below, and later moves of the settings window, are not
        // saved as the recording position.
        m_isPositioned = false;
        m_window->setTitleBarStyle(platform::TitleBarStyle::Normal);
        m_window->setSize(WindowConfig::getSettingsSize());
        m_window->center(platform::CenterOn::DisplayUnderPointer);
        // A 100 ms pause before focus mode is switched on. The window is checked again afterwards.
        co_await serviceClock().sleep(100ms);
        if (!self || !m_window)
            co_return;
        auto focusMode = window_utils::setWindowFocusMode(true);
        co_await focusMode;
        window_utils::showInDock();
        if (!self || !m_window)
            co_return;
        if (!m_window->isVisible())
            m_window->show();
        m_window->focus();
    } catch (...) {
        debugLog(QStringLiteral("Error preparing window for settings: ")
                 + currentExceptionText(std::current_exception()));
    }
}

QCoro::Task<> RecordingWindowState::closeSettings()
{
    // The settings are popped back to their home page before the flag is cleared.
    if (m_settingsView.popRoutes)
        m_settingsView.popRoutes();
    m_isSettingsOpen = false;
    // The window rebuilds before it is hidden and reshaped.
    emit changed();
    hideIfRecordingRole();
    SentryBreadcrumbs::windowEvent(QStringLiteral("Settings closed"));
    restoreWindowAfterSettings();
    co_return;
}

void RecordingWindowState::restoreWindowAfterSettings()
{
    try {
        // Signed out, only focus mode is switched off, and the window keeps its login shape.
        if (!AppState::isLoggedIn) {
            startDetached(window_utils::setWindowFocusMode(false), QStringLiteral("Focus mode off"));
            return;
        }
        if (!m_window)
            throw Exception(QStringLiteral("The main window is gone"));
        // The saved recording position is restored before the title bar and size return to the
        // recording form.
        if (m_savedPosition)
            m_window->setPosition(*m_savedPosition);
        startDetached(window_utils::setWindowFocusMode(false), QStringLiteral("Focus mode off"));
        m_window->setTitleBarStyle(platform::TitleBarStyle::Hidden);
        m_window->setSize(WindowConfig::getRecordingSize());
        m_isPositioned = true;
        window_utils::hideFromDock();
    } catch (...) {
        debugLog(QStringLiteral("Error restoring window after settings: ")
                 + currentExceptionText(std::current_exception()));
    }
}

QCoro::Task<> RecordingWindowState::onWindowClose()
{
    QPointer self(this);
    // The first close dismisses the no-tray notice for good.
    if (m_noTrayNotice) {
        m_noTrayNotice = false;
        emit changed();
    }
    RecordingFormState *form = m_form;
    // With no recording running, the app switches to the accessory activation policy through the
    // host channel, then hides the window. A failure to switch is only logged.
    if (!form || !form->isRecording()) {
        try {
            const platform::ValueMap accessory{{QStringLiteral("policy"), QStringLiteral("accessory")}};
            auto sent = host_channels::invoke(windowLevelChannel, QStringLiteral("setActivationPolicy"), accessory);
            co_await sent;
        } catch (...) {
            debugLog(QStringLiteral("Failed to set activation policy on close: ")
                     + currentExceptionText(std::current_exception()));
        }
        if (self && m_window)
            m_window->hide();
        co_return;
    }
    // During a recording, closing needs a confirmed discard. Declining keeps the window open and
    // the recording running.
    const bool yes = co_await m_dialogs->confirm(ConfirmDialogs::Question::discardRecording);
    if (!yes || !self)
        co_return;
    if (m_form)
        co_await m_form->cancelRecording();
    if (self && m_window)
        m_window->hide();
}

void RecordingWindowState::onWindowMoved()
{
    // Moves are saved only in the signed-in recording role, after the window has been placed for
    // recording.
    if (!m_isPositioned || m_isSettingsOpen || !AppState::isLoggedIn || !m_window)
        return;
    try {
        m_savedPosition = m_window->position();
    } catch (...) {
        debugLog(QStringLiteral("Error saving window position: ") + currentExceptionText(std::current_exception()));
    }
}

void RecordingWindowState::onTrayIconPressed()
{
    // Both left and right presses on the icon open the context menu.
    tray_menu::tray().popUpContextMenu();
}

QCoro::Task<> RecordingWindowState::runTrayCommand(platform::TrayMenuItem item)
{
    // Like a hotkey press, a command chosen before the keyring has told
    // whether the user is signed in waits for that answer, so the outcome
    // cannot undo what the command set up (the settings, the login window).
    auto known = waitForLoginCheck();
    if (!co_await known)
        co_return;
    auto command = tray_menu::trayMenuHandle(item, *this);
    co_await command;
}

void RecordingWindowState::onTrayMenuItemClicked(qint64 id)
{
    platform::Tray &tray = tray_menu::tray();
    // The clicked item is looked up before the command runs. An unknown id is ignored.
    const std::optional<platform::TrayMenuItem> item = tray.findMenuItem(id);
    if (!item)
        return;
    startDetached(runTrayCommand(*item), QStringLiteral("Tray command"));
    // A check box the command did not rebuild must not stay toggled by the click.
    const std::optional<platform::TrayMenuItem> after = tray.findMenuItem(id);
    // The item is compared with the tray's report after the command has started. A flipped check
    // mark is reset by setting the same menu again.
    if (after && after->checked != item->checked)
        startDetached(tray.setContextMenu(tray.contextMenu()), QStringLiteral("Tray menu reset"));
}

void RecordingWindowState::showFailure(const QString &text)
{
    // RecordingWindow turns this signal into a notice over the top-level window.
    emit failureShown(text);
}

QCoro::Task<> RecordingWindowState::refreshModes()
{
    // Forwards to the form state's shared mode refresh, which needs no form instance.
    co_await RecordingFormState::refreshModes();
}

void RecordingWindowState::onUpdaterCheckingForUpdate()
{
    // The updater listener callbacks only log. The available item's contents are not used.
    debugLog(QStringLiteral("Checking for update"));
}

void RecordingWindowState::onUpdaterUpdateAvailable(const AppcastItem &item)
{
    Q_UNUSED(item);
    debugLog(QStringLiteral("Update available"));
}

void RecordingWindowState::onUpdaterUpdateNotAvailable()
{
    debugLog(QStringLiteral("No update available"));
}

void RecordingWindowState::onUpdaterError(const QString &error)
{
    debugLog(QStringLiteral("Updater error: ") + error);
}
