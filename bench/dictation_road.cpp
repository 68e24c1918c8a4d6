// The dictation road's own time, with the real recording window, recorder and
// microphone (the test services' virtual one, fed a tone) and the host's
// channels answered in-process:
//  - hotkey press to the first samples the device hands over, timed where they
//    arrive (goal <= 30 ms);
//  - second press to the paste's key-down, less the paste sequence's fixed
//    100 ms clipboard wait and with an engine that answers at once (goal <= 10 ms).
// Run under the test services (scripts/test-services): it needs PulseAudio.
#include "app/account/auth_token_manager.h"
#include "app/audio/audio_capture.h"
#include "app/audio/level_stream.h"
#include "app/audio/recording_service.h"
#include "app/dictation/dictation_pipeline.h"
#include "app/dictation/recording_form.h"
#include "app/dictation/recording_form_state.h"
#include "app/dictation/recording_window.h"
#include "app/dictation/recording_window_state.h"
#include "app/hotkey/global_hotkey_listener.h"
#include "app/host_channels/clipboard_service.h"
#include "app/host_channels/host_messenger.h"
#include "app/support/preference_keys.h"
#include "app/ui/engine_window.h"
#include "platform/detached.h"
#include "platform/key_poster.h"
#include "platform/method_channel.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "platform/window_control_widget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>

namespace {

class NoDialogs final : public ConfirmDialogs
{
public:
    QCoro::Task<bool> confirm(Question) override { co_return true; }
};

// Notes when the paste's first key goes down.
class TimedKeyPoster final : public platform::KeyPoster
{
public:
    explicit TimedKeyPoster(QElapsedTimer &clock, qint64 &keyDownNs) : m_clock(clock), m_keyDownNs(keyDownNs) {}
    bool canPostKeyEvents() override { return true; }
    void postKey(char, QList<platform::KeyModifier>, bool down) override
    {
        if (down && m_keyDownNs < 0)
            m_keyDownNs = m_clock.nsecsElapsed();
    }

private:
    QElapsedTimer &m_clock;
    qint64 &m_keyDownNs;
};

bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

struct Road
{
    QTemporaryDir profile;
    platform::BinaryMessenger messenger;
    QElapsedTimer clock;
    qint64 keyDownNs = -1;
    EngineWindow *window = nullptr;
    RecordingWindow *screen = nullptr;
    QProcess tone;
    QProcess player;

    Road()
    {
        clock.start();
        platform::Preferences::setInstance(std::make_unique<platform::Preferences>(profile.filePath("prefs.json")));
        platform::SecretStore::setInstance(std::make_unique<platform::MemorySecretStore>());
        for (const char *channel : {"window_level_channel", "clipboard_service", "global_hotkey_listener"}) {
            messenger.setHandler(QString::fromLatin1(channel), [this](platform::MethodCall call) -> QCoro::Task<platform::Value> {
                // The host shows the window it is asked to show.
                if (call.method == QStringLiteral("showWindowWithoutFocus") && window)
                    window->show();
                co_return platform::Value(true);
            });
        }
        host_channels::setMainMessenger(&messenger);
        ClipboardService::setKeyPoster(std::make_unique<TimedKeyPoster>(clock, keyDownNs));
        // An engine that answers at once, then the pipeline's own paste.
        RecordingFormState::setTranscriber([](QString wavPath) -> QCoro::Task<TranscriptionResult> {
            TranscriptionResult result;
            result.text = QStringLiteral("benchmark");
            result.pcm16Path = transcription_service::pcm16PathFor(wavPath);
            auto paste = ClipboardService::copyAndPaste(*result.text);
            result.pasted = co_await paste;
            co_return result;
        });
        AuthTokenManager::TokenUpdate update;
        update.accessToken = QStringLiteral("bench-access");
        update.accessTokenExpiresAt = QDateTime::currentDateTimeUtc().addDays(1);
        update.refreshToken = QStringLiteral("bench-refresh");
        update.refreshTokenExpiresAt = QDateTime::currentDateTimeUtc().addDays(30);
        bool stored = false;
        [](AuthTokenManager::TokenUpdate tokens, bool *done) -> QCoro::Task<> {
            co_await AuthTokenManager::setTokens(tokens);
            *done = true;
        }(update, &stored);
        waitUntil([&] { return stored; });
        // A steady tone into the virtual microphone. Played with a short latency:
        // the test sink otherwise moves audio in blocks of about two seconds, and
        // the first samples of any recording wait for the next block.
        tone.setStandardOutputProcess(&player);
        tone.start(QStringLiteral("sox"), {"-q", "-n", "-r", "16000", "-c", "1", "-t", "wav", "-", "synth", "600",
                                           "sine", "440"});
        player.start(QStringLiteral("paplay"), {"--latency-msec=10", "-d", "test_sink"});

        window = new EngineWindow;
        screen = new RecordingWindow(platform::WidgetWindowControl::of(window), std::make_unique<NoDialogs>());
        window->setRoot(screen);
        waitUntil([this] { return MacOSHotkeyListener::instance().isListening() && screen->form(); }, 20000);
    }

    ~Road()
    {
        for (QProcess *process : {&tone, &player}) {
            process->kill();
            process->waitForFinished();
        }
        delete window;
    }

    RecordingFormState &form() { return screen->form()->state(); }

    void press()
    {
        platform::startDetached(
            [](platform::BinaryMessenger *host) -> QCoro::Task<> {
                const platform::MethodCall call{QStringLiteral("onShortPress"), {}};
                co_await host->callFromHost(QStringLiteral("global_hotkey_listener"), call);
            }(&messenger),
            QStringLiteral("Hotkey press"));
    }
};

std::unique_ptr<Road> &sharedRoad()
{
    static std::unique_ptr<Road> road;
    return road;
}

// Made on first use, ended in main while the application still exists.
Road &road()
{
    if (!sharedRoad())
        sharedRoad() = std::make_unique<Road>();
    return *sharedRoad();
}

// Press to the first samples the device hands to the recorder, timed where they
// arrive; the second variant leaves the input volume alone (no volume command
// before the start).
void BM_PressToFirstAudio(benchmark::State &state)
{
    Road &r = road();
    bool stored = false;
    [](bool raise, bool *done) -> QCoro::Task<> {
        auto write = platform::Preferences::instance().setBool(prefkeys::autoMaximizeInputVolume.key(), raise);
        co_await write;
        *done = true;
    }(state.range(0) != 0, &stored);
    waitUntil([&] { return stored; });
    // One recording first: the test sink settles on the tone's short latency.
    r.press();
    waitUntil([] { return AudioCapture::instance().firstSamplesTime().has_value(); });
    r.press();
    waitUntil([&] { return !r.form().isRecording() && !r.form().isTranscribing(); });
    for (auto _ : state) {
        r.window->hide();
        QCoreApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        r.press();
        std::optional<std::chrono::steady_clock::time_point> first;
        const bool heard = waitUntil([&] { return (first = AudioCapture::instance().firstSamplesTime()).has_value(); });
        if (!heard) {
            state.SkipWithError("no audio from the test microphone");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*first - start).count());
        r.press();
        waitUntil([&] { return !r.form().isRecording() && !r.form().isTranscribing(); });
    }
}
BENCHMARK(BM_PressToFirstAudio)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Second press to the paste's key-down, less the fixed 100 ms clipboard wait.
void BM_StopToPaste(benchmark::State &state)
{
    Road &r = road();
    for (auto _ : state) {
        r.window->hide();
        r.press();
        waitUntil([&] { return r.form().isRecording(); });
        waitUntil([] { return false; }, 200);
        r.keyDownNs = -1;
        const qint64 start = r.clock.nsecsElapsed();
        r.press();
        if (!waitUntil([&] { return r.keyDownNs >= 0; })) {
            state.SkipWithError("no paste");
            break;
        }
        state.SetIterationTime((r.keyDownNs - start) / 1e9 - 0.100);
        waitUntil([&] { return !r.form().isTranscribing(); });
    }
}
BENCHMARK(BM_StopToPaste)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sharedRoad().reset();
    return 0;
}
