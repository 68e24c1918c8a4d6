// Draws Murmelo's main window in scripted states and writes one PNG per window
// and page: <output folder>/<name>-<language>.png, for one language a run
// (arguments: the folder, the language code). The host's channels, the
// microphone, the keyring and the clock are the test fakes; the window and its
// screens are the real ones. Run by scripts/screens.

#include "app/account/auth_token_manager.h"
#include "app/audio/input_device_manager.h"
#include "app/audio/level_stream.h"
#include "app/audio/recording_service.h"
#include "app/audio/input_volume_command.h"
#include "app/audio/volume_controller.h"
#include "app/dictation/dictation_pipeline.h"
#include "app/dictation/recording_form.h"
#include "app/dictation/recording_form_state.h"
#include "app/dictation/recording_window.h"
#include "app/dictation/recording_window_state.h"
#include "app/host_channels/host_messenger.h"
#include "app/i18n/locale_settings.h"
#include "app/startup/app_state.h"
#include "app/support/preference_keys.h"
#include "app/support/service_clock.h"
#include "app/transcription/cloud/cloud_transcription_exceptions.h"
#include "app/tray/tray_menu.h"
#include "app/ui/engine_window.h"
#include "fakes/fake_audio_capture.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_host_channels.h"
#include "platform/detached.h"
#include "platform/signal_awaiter.h"
#include "platform/http_client.h"
#include "platform/method_channel.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "platform/window_control_widget.h"
#include "support/coro.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <functional>

using namespace std::chrono_literals;

namespace {

class NoDialogs final : public ConfirmDialogs
{
public:
    QCoro::Task<bool> confirm(Question) override { co_return true; }
};

// A volume command that does nothing: the screens never touch the real mixer.
class SilentVolume final : public InputVolumeCommand
{
public:
    QString name() const override { return QStringLiteral("none"); }
    QCoro::Task<std::optional<int>> readPercent(std::optional<AudioDevice>) override { co_return 50; }
    QCoro::Task<Outcome> setPercent(std::optional<AudioDevice>, int) override { co_return Outcome{true, {}}; }
};

void settle()
{
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents();
}

class Screens
{
public:
    Screens(QString folder, AppLocale locale) : m_folder(std::move(folder)), m_locale(locale) {}

    int run()
    {
        runTask(LocaleSettings::instance().setLocale(m_locale));
        setServiceClock(&m_clock);
        host_channels::setMainMessenger(&m_messenger);
        m_host.answers[QStringLiteral("isEditableElementFocused")] = false;
        m_capture.devices = {{0, QStringLiteral("Test Mic")}};
        VolumeController::setInstance(std::make_unique<VolumeController>(nullptr, std::make_unique<SilentVolume>()));
        RecordingService::setInstance(
            std::make_unique<RecordingService>(m_capture, VolumeController::instance(), m_clock));
        InputDeviceManager::setInstance(std::make_unique<InputDeviceManager>(m_capture));
        RecordingFormState::setTranscriber([this](QString wavPath) { return transcribe(std::move(wavPath)); });
        signIn();

        m_window = new EngineWindow;
        m_window->resize(500, 250);
        m_screen = new RecordingWindow(platform::WidgetWindowControl::of(m_window), std::make_unique<NoDialogs>());
        m_window->setRoot(m_screen);
        m_window->show();
        for (int i = 0; i < 200 && (m_screen->state().isCheckingLogin() || !m_screen->form()); ++i)
            settle();
        m_window->show();
        settle();

        shoot(QStringLiteral("recording-idle"));
        platform::startDetached(form().startRecording(), QStringLiteral("Screens start"));
        settle();
        for (int i = 0; i < 80; ++i) {
            m_capture.level = -40 + 30 * std::abs(std::sin(i / 5.0));
            m_clock.advance(50ms);
            settle();
        }
        shoot(QStringLiteral("recording-recording"));

        m_hold = true;
        platform::startDetached(stop(), QStringLiteral("Screens stop"));
        settle();
        shoot(QStringLiteral("recording-transcribing"));
        m_hold = false;
        m_release.start(0);
        settle();

        struct ErrorCase
        {
            const char *name;
            std::function<void()> fail;
            int retries;
        };
        const ErrorCase errors[] = {
            {"recording-error-network",
             [] { throw platform::HttpException(platform::HttpException::Kind::Socket, QStringLiteral("down")); }, 0},
            {"recording-error-failed", [] { throw TranscriptionException(503); }, 0},
            {"recording-error-other", [] { throw Exception(QStringLiteral("engine stopped")); }, 0},
            {"recording-error-retried", [] { throw TranscriptionException(503); }, 1},
            {"recording-error-unavailable", [] { throw TranscriptionException(503); }, 3},
            {"recording-error-novoice", [] { throw NoVoiceDetectedException(); }, 0},
            {"recording-error-access", [] { throw AccessRestrictedException(); }, 0},
            {"recording-error-credits", [] { throw InsufficientCreditsException(); }, 0},
        };
        for (const ErrorCase &error : errors) {
            m_fail = error.fail;
            record();
            for (int i = 0; i < error.retries; ++i)
                runTask(form().retryTranscription());
            settle();
            shoot(QString::fromLatin1(error.name));
        }
        m_fail = nullptr;

        runTask(platform::Preferences::instance().setString(prefkeys::recordingWindowCloseBehavior.key(),
                                                            QStringLiteral("alwaysOpen")));
        record();
        shoot(QStringLiteral("recording-text"));

        shootTrayMenu();

        platform::startDetached(m_screen->state().openSettings(), QStringLiteral("Screens settings"));
        advance(500ms);
        shoot(QStringLiteral("settings-placeholder"));

        platform::startDetached(m_screen->state().onLogout(), QStringLiteral("Screens logout"));
        advance(500ms);
        shoot(QStringLiteral("login-placeholder"));

        delete m_window;
        settle();
        // The shared services hold this run's fakes: let them go with it.
        RecordingService::setInstance(nullptr);
        InputDeviceManager::setInstance(nullptr);
        VolumeController::setInstance(nullptr);
        RecordingFormState::setTranscriber(nullptr);
        host_channels::setMainMessenger(nullptr);
        setServiceClock(nullptr);
        return m_failures;
    }

private:
    RecordingFormState &form() { return m_screen->form()->state(); }

    void signIn()
    {
        AuthTokenManager::TokenUpdate update;
        update.accessToken = QStringLiteral("screens-access");
        update.accessTokenExpiresAt = m_clock.now().addDays(1);
        update.refreshToken = QStringLiteral("screens-refresh");
        update.refreshTokenExpiresAt = m_clock.now().addDays(30);
        runTask(AuthTokenManager::setTokens(update));
    }

    QCoro::Task<> stop()
    {
        co_await form().stopAndTranscribe();
    }

    void record()
    {
        m_window->show();
        runTask(form().startRecording());
        runTask(stop());
        settle();
    }

    void advance(std::chrono::milliseconds total)
    {
        for (std::chrono::milliseconds done{0}; done < total; done += 50ms) {
            m_clock.advance(50ms);
            settle();
        }
    }

    QCoro::Task<TranscriptionResult> transcribe(QString wavPath)
    {
        if (m_hold) {
            QTimer *release = &m_release;
            co_await platform::nextSignal(release, &QTimer::timeout);
        }
        if (m_fail)
            m_fail();
        TranscriptionResult result;
        result.text = QStringLiteral("The quick brown fox jumps over the lazy dog.");
        result.pcm16Path = transcription_service::pcm16PathFor(wavPath);
        result.pasted = true;
        co_return result;
    }

    void shoot(const QString &name)
    {
        m_window->show();
        m_window->repaint();
        settle();
        save(m_window->grab(), name);
    }

    void shootTrayMenu()
    {
        runTask(tray_menu::initTrayManager(true));
        settle();
        // The main menu is the one with the most items; its sub-menus are menus too.
        QMenu *main = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *menu = qobject_cast<QMenu *>(widget);
            if (menu && (!main || menu->actions().size() > main->actions().size()))
                main = menu;
        }
        if (main) {
            main->popup(QPoint(40, 40));
            settle();
            save(main->grab(), QStringLiteral("tray-menu"));
            main->hide();
            return;
        }
        qWarning("No tray menu to draw");
        ++m_failures;
    }

    void save(const QPixmap &picture, const QString &name)
    {
        const QString path = QDir(m_folder).filePath(name + QLatin1Char('-') + m_locale.languageCode() + ".png");
        if (!picture.save(path)) {
            qWarning("Could not write %s", qPrintable(path));
            ++m_failures;
            return;
        }
        qInfo("%s", qPrintable(path));
    }

    QString m_folder;
    AppLocale m_locale;
    fakes::FakeClock m_clock;
    platform::BinaryMessenger m_messenger;
    fakes::FakeHostChannels m_host{m_messenger};
    fakes::FakeAudioCapture m_capture;
    EngineWindow *m_window = nullptr;
    RecordingWindow *m_screen = nullptr;
    std::function<void()> m_fail;
    bool m_hold = false;
    QTimer m_release;
    int m_failures = 0;
};

}

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmelo"));
    QApplication::setOrganizationName(QStringLiteral("Murmelo"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments();
    const QString folder = arguments.value(1, QStringLiteral("screens"));
    QDir().mkpath(folder);
    QTemporaryDir profile;
    platform::Preferences::setInstance(std::make_unique<platform::Preferences>(profile.filePath("prefs.json")));
    platform::SecretStore::setInstance(std::make_unique<platform::MemorySecretStore>());
    tray_menu::setTray(platform::makeSystemTray());

    const std::optional<AppLocale> locale = AppLocale::fromLanguageCode(arguments.value(2, QStringLiteral("en")));
    if (!locale) {
        qWarning("Unknown language %s", qPrintable(arguments.value(2)));
        return 2;
    }
    const int failures = Screens(folder, *locale).run();
    tray_menu::setTray(nullptr);
    return failures == 0 ? 0 : 1;
}
