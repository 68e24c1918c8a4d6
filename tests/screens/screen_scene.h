#pragma once

#include "app/dictation/confirm_dialogs.h"
#include "app/i18n/app_locale.h"
#include "app/dictation/dictation_pipeline.h"
#include "fakes/fake_audio_capture.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_host_channels.h"
#include "platform/engine.h"
#include "platform/method_channel.h"
#include "platform/multi_window.h"

#include <QCoro/QCoroTask>
#include <QPixmap>
#include <QTimer>
#include <chrono>
#include <functional>

class EngineWindow;
class RecordingFormState;
class RecordingWindow;

// The main window with the host's channels, the microphone, the keyring and
// the clock faked, for one language. Each area of the screens program draws
// its windows and pages from it and writes them with save() or shoot().
class ScreenScene
{
public:
    ScreenScene(QString folder, AppLocale locale);
    ~ScreenScene();

    // Signs in and shows the recording window; false when it never got there.
    bool start();

    EngineWindow *window() const { return m_window; }
    RecordingWindow *screen() const { return m_screen; }
    RecordingFormState &form();
    fakes::FakeClock &clock() { return m_clock; }
    fakes::FakeAudioCapture &capture() { return m_capture; }
    fakes::FakeHostChannels &host() { return m_host; }
    platform::BinaryMessenger &messenger() { return *m_engine.messenger(); }
    const AppLocale &locale() const { return m_locale; }

    // What the next transcription does before it answers: throw, or nothing.
    void setFailure(std::function<void()> fail) { m_fail = std::move(fail); }
    // While held, a transcription waits until released.
    void holdTranscription(bool hold);

    // A recording started and stopped, its transcription run to the end.
    void record();
    void stopDetached();
    void advance(std::chrono::milliseconds total);

    // The main window as it stands, under the given name.
    void shoot(const QString &name);
    // A window or page as it stands; a control in it that the keyboard
    // reaches but a screen reader cannot name counts as a failure.
    void save(QWidget *shown, const QString &name);
    // A picture taken some other way, such as the whole screen with its frames.
    void savePicture(const QPixmap &picture, const QString &name);
    void fail(const char *why);
    int failures() const { return m_failures; }

private:
    QCoro::Task<TranscriptionResult> transcribe(QString wavPath);

    QString m_folder;
    AppLocale m_locale;
    fakes::FakeClock m_clock;
    // The main window's engine, reached by the settings over the inter-window channel.
    platform::Engine m_engine{platform::MultiWindow::mainWindowId, {}};
    platform::MultiWindow m_multiWindow{[](platform::Engine &, const QStringList &) {}};
    fakes::FakeHostChannels m_host{*m_engine.messenger()};
    fakes::FakeAudioCapture m_capture;
    EngineWindow *m_window = nullptr;
    RecordingWindow *m_screen = nullptr;
    std::function<void()> m_fail;
    bool m_hold = false;
    QTimer m_release;
    int m_failures = 0;
};

void settle();
