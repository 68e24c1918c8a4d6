/*
 * Sets up and tears down the scene the screens areas draw in. start() installs the fake clock,
 * capture, volume command, host channels and transcriber as the app's shared services, stores
 * sign-in tokens and shows the recording window; the destructor deletes the window and clears
 * those services again. Every transcription goes through transcribe(), which can be held on a
 * timer or made to throw. shoot() and save() wait out running animations, count unnamed or
 * squeezed controls as failures and write one PNG per name.
 */
#include "screen_scene.h"

#include "app/account/auth_token_manager.h"
#include "app/audio/input_device_manager.h"
#include "app/audio/level_stream.h"
#include "app/audio/input_volume_command.h"
#include "app/audio/recording_service.h"
#include "app/audio/volume_controller.h"
#include "app/dictation/recording_form.h"
#include "app/dictation/recording_form_state.h"
#include "app/dictation/recording_window.h"
#include "app/dictation/recording_window_state.h"
#include "app/host_channels/host_messenger.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/translation_provider.h"
#include "app/support/service_clock.h"
#include "app/ui/engine_window.h"
#include "platform/detached.h"
#include "platform/signal_awaiter.h"
#include "platform/window_control_widget.h"
#include "support/coro.h"
#include "support/squeezed_buttons.h"
#include "support/unnamed_controls.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <algorithm>

using namespace std::chrono_literals;

namespace {

class NoDialogs final : public ConfirmDialogs
{
public:
    // Every confirmation is answered yes, so no dialog blocks a scripted step.
    QCoro::Task<bool> confirm(Question) override { co_return true; }
};

// A volume command that does nothing: the screens never touch the real mixer.
class SilentVolume final : public InputVolumeCommand
{
public:
    QString name() const override { return QStringLiteral("none"); }
    // Reads always give 50 and every set reports success without touching a device.
    QCoro::Task<std::optional<int>> readPercent(std::optional<AudioDevice>) override { co_return 50; }
    QCoro::Task<Outcome> setPercent(std::optional<AudioDevice>, int) override { co_return Outcome{true, {}}; }
};

// Wraps the form's stop in a task of its own for runTask and startDetached.
QCoro::Task<> stopAndTranscribe(RecordingFormState &form)
{
    co_await form.stopAndTranscribe();
}

}

// A fixed thirty rounds of events and deferred deletes rather than a wait for a condition.
void settle()
{
    for (int i = 0; i < 30; ++i) {
        QCoreApplication::processEvents();
        // Without an event loop running, widgets left with deleteLater (a
        // closed settings view) would stay and be found again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

ScreenScene::ScreenScene(QString folder, AppLocale locale) : m_folder(std::move(folder)), m_locale(locale) {}

ScreenScene::~ScreenScene()
{
    // The window is deleted and settled first, so nothing still uses the services that are cleared
    // next.
    delete m_window;
    settle();
    // The shared services hold this run's fakes: let them go with it.
    RecordingService::setInstance(nullptr);
    InputDeviceManager::setInstance(nullptr);
    VolumeController::setInstance(nullptr);
    RecordingFormState::setTranscriber(nullptr);
    host_channels::setMainMessenger(nullptr);
    platform::MultiWindow::setInstance(nullptr);
    setServiceClock(nullptr);
}

bool ScreenScene::start()
{
    // The locale and the clock are set before any service or window is made.
    runTask(LocaleSettings::instance().setLocale(m_locale));
    setServiceClock(&m_clock);
    m_multiWindow.setMainEngine(&m_engine);
    platform::MultiWindow::setInstance(&m_multiWindow);
    host_channels::setMainMessenger(m_engine.messenger());
    // The host reports that no editable element is focused.
    m_host.answers[QStringLiteral("isEditableElementFocused")] = false;
    m_capture.devices = {{0, QStringLiteral("Test Mic")}};
    // The volume controller must exist first, because RecordingService is handed
    // VolumeController::instance().
    VolumeController::setInstance(std::make_unique<VolumeController>(nullptr, std::make_unique<SilentVolume>()));
    RecordingService::setInstance(std::make_unique<RecordingService>(m_capture, VolumeController::instance(), m_clock));
    InputDeviceManager::setInstance(std::make_unique<InputDeviceManager>(m_capture));
    // The lambda captures this, which is why the destructor clears the transcriber.
    RecordingFormState::setTranscriber([this](QString wavPath) { return transcribe(std::move(wavPath)); });

    AuthTokenManager::TokenUpdate update;
    update.accessToken = QStringLiteral("screens-access");
    // The tokens expire one day and thirty days after the scene clock's time.
    update.accessTokenExpiresAt = m_clock.now().addDays(1);
    update.refreshToken = QStringLiteral("screens-refresh");
    update.refreshTokenExpiresAt = m_clock.now().addDays(30);
    runTask(AuthTokenManager::setTokens(update));

    m_window = new EngineWindow;
    m_window->resize(500, 250);
    // The recording window controls the engine window through a widget window control and gets the
    // always-yes dialogs.
    m_screen = new RecordingWindow(platform::WidgetWindowControl::of(m_window), std::make_unique<NoDialogs>());
    // As in the program, the window's root follows the interface language.
    new TranslationProvider(LocaleSettings::instance(), m_screen);
    m_window->setRoot(m_screen);
    m_window->show();
    // Up to 200 settles while login is being checked or the form is missing. The form's absence
    // afterwards is the only failure reported.
    for (int i = 0; i < 200 && (m_screen->state().isCheckingLogin() || !m_screen->form()); ++i)
        settle();
    m_window->show();
    settle();
    if (!m_screen->form()) {
        fail("The recording window never showed its form");
        return false;
    }
    return true;
}

RecordingFormState &ScreenScene::form()
{
    // Precondition: the form exists, which start() has checked.
    return m_screen->form()->state();
}

void ScreenScene::holdTranscription(bool hold)
{
    // Releasing fires the zero-delay timer, which wakes a transcription waiting on it; a
    // transcription that starts after the release is not held.
    m_hold = hold;
    if (!hold)
        m_release.start(0);
}

void ScreenScene::record()
{
    m_window->show();
    // Both steps run to their end here, whereas stopDetached leaves the stop running.
    runTask(form().startRecording());
    runTask(stopAndTranscribe(form()));
    settle();
}

void ScreenScene::stopDetached()
{
    platform::startDetached(stopAndTranscribe(form()), QStringLiteral("Screens stop"));
}

void ScreenScene::advance(std::chrono::milliseconds total)
{
    // The clock moves in 50 ms steps with a settle after each, and a total that is not a multiple
    // of 50 rounds up: 120 ms gives three steps, 150 ms.
    for (std::chrono::milliseconds done{0}; done < total; done += 50ms) {
        m_clock.advance(50ms);
        settle();
    }
}

QCoro::Task<TranscriptionResult> ScreenScene::transcribe(QString wavPath)
{
    if (m_hold) {
        // m_hold is read once on entry; a held call waits for the release timer's next timeout.
        QTimer *release = &m_release;
        co_await platform::nextSignal(release, &QTimer::timeout);
    }
    // The failure runs before a result is built, so its exception leaves the task.
    if (m_fail)
        m_fail();
    TranscriptionResult result;
    result.text = QStringLiteral("The quick brown fox jumps over the lazy dog.");
    // The text is fixed, and the PCM path follows from the WAV path by the transcription service's
    // rule.
    result.pcm16Path = transcription_service::pcm16PathFor(wavPath);
    result.pasted = true;
    co_return result;
}

void ScreenScene::shoot(const QString &name)
{
    m_window->show();
    m_window->repaint();
    settle();
    save(m_window, name);
}

void ScreenScene::save(QWidget *shown, const QString &name)
{
    // A scroll or fade under way is drawn where it ends.
    const auto moving = [shown] {
        const QList<QAbstractAnimation *> animations = shown->findChildren<QAbstractAnimation *>();
        return std::any_of(animations.cbegin(), animations.cend(), [](const QAbstractAnimation *animation) {
            return animation->state() == QAbstractAnimation::Running && animation->loopCount() > 0;
        });
    };
    if (moving()) {
        // Waits up to 5 s; the picture is saved either way.
        QTest::qWaitFor([&] { return !moving(); }, 5000);
        settle();
    }
    // Each unnamed control and each squeezed button adds one failure, and the picture is still
    // written.
    for (const QString &control : testsupport::unnamedControls(shown)) {
        qWarning("%s: %s has no accessible name", qPrintable(name), qPrintable(control));
        ++m_failures;
    }
    for (const QString &button : testsupport::squeezedButtons(shown)) {
        qWarning("%s: %s is narrower than its text", qPrintable(name), qPrintable(button));
        ++m_failures;
    }
    savePicture(shown->grab(), name);
}

void ScreenScene::savePicture(const QPixmap &picture, const QString &name)
{
    // For "recording-idle" in a run with language code "en", the file is recording-idle-en.png in
    // the folder.
    const QString path = QDir(m_folder).filePath(name + QLatin1Char('-') + m_locale.languageCode() + ".png");
    // A failed write counts as a failure; a written path is printed.
    if (!picture.save(path)) {
        qWarning("Could not write %s", qPrintable(path));
        ++m_failures;
        return;
    }
    qInfo("%s", qPrintable(path));
}

void ScreenScene::fail(const char *why)
{
    qWarning("%s", why);
    ++m_failures;
}
