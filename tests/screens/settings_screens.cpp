/*
 * Shoots the settings view's pages at two window widths, along with the hotkey sub-page, the
 * account's delete card and its two confirmation dialogs. It also shoots the audio card after the
 * sound server stops answering, and the pages redrawn after a language switch. shootSettings fills
 * the account fields, opens the settings through the recording window's state and calls shootPages
 * at 900 wide, then at 720. Steps that do not depend on width run only in the first, unsuffixed
 * pass. Each step selects a page, advances the scene clock 100 ms and shoots, and the settings
 * close on the home page.
 */
#include "screen_scene.h"
#include "screen_sets.h"

#include "app/account/api_service.h"
#include "app/audio/input_device_manager.h"
#include "app/i18n/locale_settings.h"
#include "app/dictation/recording_window.h"
#include "app/dictation/recording_window_state.h"
#include "app/settings/pages/hotkey_config_page.h"
#include "app/settings/pages/hotkey_config_page_state.h"
#include "app/settings/remote_api_manager.h"
#include "app/settings/remote_device_manager.h"
#include "app/settings/settings_frame_state.h"
#include "app/settings/settings_navigator.h"
#include "app/settings/settings_page.h"
#include "app/ui/engine_window.h"
#include "platform/detached.h"
#include "platform/window_control_widget.h"
#include "support/coro.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// The settings view's pages by their place in the rail.
constexpr int homePage = 0;
constexpr int modesPage = 1;
constexpr int providersPage = 2;
constexpr int configurationPage = 3;
constexpr int accountPage = 4;
constexpr int informationPage = 5;

// Wide enough for the rail's labels, and just below that.
constexpr int wideWidth = 900;
constexpr int narrowWidth = 720;

// Scrolls the page's first scroll area to its bottom or top; a page without one is left as it is.
void scrollTo(QWidget *page, bool bottom)
{
    if (auto *scroll = page->findChild<QScrollArea *>()) {
        QScrollBar *bar = scroll->verticalScrollBar();
        bar->setValue(bottom ? bar->maximum() : bar->minimum());
    }
}

// Clicks `button`; the modal dialog it opens is saved under `name` and cancelled.
void shootDialog(ScreenScene &scene, QAbstractButton *button, const QString &name)
{
    // The timer is set before the click, because the click does not return while the dialog is
    // open. After 300 ms the timer saves and rejects the dialog, which lets click() return.
    bool shot = false;
    QTimer::singleShot(300, [&scene, &shot, name] {
        shot = true;
        // When no dialog is open the failure is counted and shot is still set, so the loop below
        // ends.
        auto *dialog = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!dialog) {
            scene.fail("The confirmation dialog did not open");
            return;
        }
        scene.save(dialog, name);
        dialog->reject();
    });
    button->click();
    // The question opens without a loop of its own.
    while (!shot)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The card keeps showing a microphone chosen before the sound server went away.
void shootSoundServerAway(ScreenScene &scene, SettingsPage &view)
{
    fakes::FakeAudioCapture &capture = scene.capture();
    // The current device list is kept, to be restored at the end.
    const QList<CaptureDevice> devices = capture.devices;
    const QString headset = QStringLiteral("USB Headset");
    capture.setDevices({{0, QStringLiteral("Test Mic")}, {1, headset}});
    InputDeviceManager &manager = InputDeviceManager::instance();
    runTask(manager.refreshAvailableDevices());
    // The headset is chosen by its hash before listings start failing, so the card has a saved
    // choice to keep showing.
    runTask(manager.saveSelectedDevice(manager.getDeviceByHash(InputDeviceManager::generateDeviceHash(headset))));
    // From here on every listing by the fake capture fails with this message.
    capture.listingFailure = QStringLiteral("The sound server does not answer");
    auto *refresh = view.page(configurationPage)->findChild<QPushButton *>(QStringLiteral("refreshDevicesButton"));
    if (!refresh) {
        scene.fail("The configuration page shows no audio card");
        return;
    }
    refresh->click();
    // Waits up to 3 s for the remote device manager to record the failure; on a timeout the
    // failure is counted and the shot is taken anyway.
    if (!QTest::qWaitFor([] { return RemoteDeviceManager::instance().listingFailed; }, 3000))
        scene.fail("The audio card never asked for the devices");
    scene.advance(100ms);
    scene.shoot(QStringLiteral("settings-audio-server-away"));

    // The listing, the devices and the default selection are restored and the card is refreshed
    // again, so later shots show the normal card.
    capture.listingFailure.reset();
    capture.setDevices(devices);
    runTask(manager.saveSelectedDevice(std::nullopt));
    refresh->click();
    if (!QTest::qWaitFor([] { return !RemoteDeviceManager::instance().listingFailed; }, 3000))
        scene.fail("The audio card never listed the devices again");
    scene.advance(100ms);
}

void shootPages(ScreenScene &scene, SettingsPage &view, const QString &suffix)
{
    // Home, configuration, account and information are shot in turn; the modes and providers pages
    // are not shot here.
    for (const auto &[index, name] : {std::pair{homePage, "settings-home"}, std::pair{configurationPage, "settings-configuration"},
                                      std::pair{accountPage, "settings-account"},
                                      std::pair{informationPage, "settings-information"}}) {
        view.state().select(index);
        scene.advance(100ms);
        scene.shoot(QLatin1String(name) + suffix);
    }

    view.state().select(configurationPage);
    // The audio card is shot with the configuration page scrolled to its bottom.
    scrollTo(view.page(configurationPage), true);
    scene.advance(100ms);
    scene.shoot(QStringLiteral("settings-audio") + suffix);
    // The sound server case runs only in the wide pass.
    if (suffix.isEmpty())
        shootSoundServerAway(scene, view);
    scrollTo(view.page(configurationPage), false);

    // The hotkey page is pushed by a detached coroutine that awaits the push.
    auto *hotkeyPage = new HotkeyConfigPage(&view.navigator());
    platform::startDetached(
        [](SettingsNavigator *navigator, QWidget *subPage) -> QCoro::Task<> {
            auto pushed = navigator->push(subPage);
            co_await pushed;
        }(&view.navigator(), hotkeyPage),
        QStringLiteral("Screens hotkey page"));
    // Waits up to 3 s for the keyboard to be drawn; otherwise the failure is counted and the shot
    // goes ahead.
    if (!QTest::qWaitFor([hotkeyPage] { return hotkeyPage->state().showKeyboard(); }, 3000))
        scene.fail("The hotkey page never drew its keyboard");
    scene.advance(100ms);
    scene.shoot(QStringLiteral("settings-hotkey") + suffix);
    // The sub-page is popped before the account page is selected.
    view.navigator().pop();

    view.state().select(accountPage);
    QWidget *account = view.page(accountPage);
    auto *header = account->findChild<QPushButton *>(QStringLiteral("deleteSectionHeader"));
    if (!header) {
        scene.fail("The account page shows no delete card");
        return;
    }
    // The header opens the delete card, and the same header is clicked again at the end to close
    // it.
    header->click();
    // The card scrolls into view in 300 ms of the toolkit's own time.
    QTest::qWait(500);
    scene.shoot(QStringLiteral("settings-account-delete") + suffix);
    // The dialogs do not depend on the window's width.
    if (suffix.isEmpty()) {
        // Each dialog is shot only when its button is found; a missing button is skipped without a
        // failure.
        if (auto *remove = account->findChild<QPushButton *>(QStringLiteral("deleteAccountButton")))
            shootDialog(scene, remove, QStringLiteral("settings-account-delete-confirmation"));
        if (auto *logout = account->findChild<QPushButton *>(QStringLiteral("logoutButton")))
            shootDialog(scene, logout, QStringLiteral("settings-account-logout-confirmation"));
    }
    account->findChild<QPushButton *>(QStringLiteral("deleteSectionHeader"))->click();
    scrollTo(account, false);
    scene.advance(100ms);
}

// Every page is built by now: a switch of the interface language (German, or
// Russian in a German run) redraws them all at once, the configuration page's
// own texts and the audio card included.
void shootLanguageSwitch(ScreenScene &scene, SettingsPage &view)
{
    // German, or Russian when the run is itself German, so the switch always changes the language.
    const AppLocale other = scene.locale() == AppLocale(AppLocale::de) ? AppLocale(AppLocale::ru) : AppLocale(AppLocale::de);
    view.state().select(configurationPage);
    // The configuration page is already showing, so the locale switch is the only change before
    // the shot.
    runTask(LocaleSettings::instance().setLocale(other));
    scene.advance(100ms);
    scene.shoot(QStringLiteral("settings-switched-configuration"));
    for (const auto &[index, name] : {std::pair{modesPage, "settings-switched-modes"},
                                      std::pair{providersPage, "settings-switched-providers"},
                                      std::pair{informationPage, "settings-switched-information"}}) {
        view.state().select(index);
        scene.advance(100ms);
        scene.shoot(QLatin1String(name));
    }
    // Restores the run's own language for the areas that follow.
    runTask(LocaleSettings::instance().setLocale(scene.locale()));
    scene.advance(100ms);
}

}

void shootSettings(ScreenScene &scene)
{
    // Static account fields the account page draws from, with 101 of 200 credits available.
    ApiService::firstName = QStringLiteral("Ada");
    ApiService::lastName = QStringLiteral("Lovelace");
    ApiService::email = QStringLiteral("ada@example.com");
    ApiService::maxCredits = 200;
    ApiService::availableCredits = 101;
    // The page compares the renewal with the real date.
    ApiService::nextBillingDate = QDateTime::currentDateTime().addDays(20).toSecsSinceEpoch();

    RecordingWindowState &controller = scene.screen()->state();
    // openSettings runs detached with 500 ms of scene clock. A failure is reported if no settings
    // page appears or the state does not count it open.
    platform::startDetached(controller.openSettings(), QStringLiteral("Screens settings"));
    scene.advance(500ms);
    auto *view = scene.screen()->findChild<SettingsPage *>();
    if (!view || !controller.isSettingsOpen()) {
        scene.fail("The settings did not open");
        return;
    }
    // The login status is checked once the settings are open, before the first shot.
    runTask(RemoteApiManager::instance().checkLoginStatus());

    platform::WindowControl *window = platform::WidgetWindowControl::of(scene.window());
    // The height stays 700 and only the width changes; the second pass adds the suffix -narrow to
    // every name.
    window->setSize(QSize(wideWidth, 700));
    shootPages(scene, *view, QString());
    window->setSize(QSize(narrowWidth, 700));
    shootPages(scene, *view, QStringLiteral("-narrow"));
    // Back to the wide window for the language switch.
    window->setSize(QSize(wideWidth, 700));
    shootLanguageSwitch(scene, *view);

    view->state().select(homePage);
    // Closing runs detached with 500 ms of scene clock, as opening did.
    platform::startDetached(controller.closeSettings(), QStringLiteral("Screens settings closed"));
    scene.advance(500ms);
}
