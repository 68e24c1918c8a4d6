// The dictation road's own time, with the real recording window, recorder,
// microphone (the test services' virtual one, fed a tone) and pipeline, the
// host's channels answered in-process, and every outside service (back-end,
// cloud transcription, update feed) a recording fake on 127.0.0.1:
//  - hotkey press to the first samples the device hands over, timed where they
//    arrive (goal <= 30 ms);
//  - second press to the paste's key-down: the 16-bit copy, the voice check,
//    the upload to the fake cloud service and its answer, less the paste
//    sequence's fixed 100 ms clipboard wait (goal <= 10 ms);
//  - the process's anonymous memory after 10 and after 150 dictations (goal:
//    flat).
// Run under the test services (scripts/test-services): it needs PulseAudio.
#include "app/account/api_service.h"
#include "app/account/auth_token_manager.h"
#include "app/account/token_refresh_service.h"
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
#include "app/updates/updater.h"
#include "fakes/fake_http_server.h"
#include "platform/clock.h"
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
#include <fstream>
#include <string>

namespace {

class NoDialogs final : public ConfirmDialogs
{
public:
    QCoro::Task<bool> confirm(Question) override { co_return true; }
};

class NoUpdateDialogs final : public UpdateDialogs
{
public:
    void showUpdateAvailable(const AppcastItem &, const QString &) override {}
    void showUpToDate(const QString &) override {}
    void showCheckFailed(const QString &) override {}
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

// The process's anonymous resident memory in KiB.
long anonymousKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stol(line.substr(8));
    }
    return -1;
}

struct Road
{
    QTemporaryDir profile;
    // The back-end, the cloud transcription service and the update feed.
    fakes::FakeHttpServer services;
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
        // Nothing leaves this machine: every service the road calls is the fake.
        services.on("GET", QStringLiteral("/api/v1/auth/user"),
                    fakes::ScriptedResponse::json(200, R"({"email":"bench@example.com","available_credits":100000})"));
        services.on("POST", QStringLiteral("/api/v1/ai/transcribe/"),
                    fakes::ScriptedResponse::json(200, R"({"text":"benchmark"})"));
        ApiService::setDefaultBaseUrl(services.baseUrl());
        TokenRefreshService::setBackendUrl(services.baseUrl());
        TokenRefreshService::setHostLookup([](QString) -> QCoro::Task<bool> { co_return true; });
        transcription_service::setCloudServiceUrl(services.baseUrl());
        Updater::setInstance(std::make_unique<Updater>(services.url(QStringLiteral("/appcast.xml")),
                                                       QStringLiteral("1.0.0"), platform::Clock::system(),
                                                       std::make_unique<NoUpdateDialogs>()));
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
        Updater::setInstance(nullptr);
    }

    RecordingFormState &form() { return screen->form()->state(); }

    // One dictation of the tone: a press, `speech` of audio after the first
    // samples arrive, a press, and the wait until the paste is done. Answers
    // the second press's time to the paste's key-down, or nothing when no
    // paste came.
    std::optional<qint64> dictate(std::chrono::milliseconds speech)
    {
        // The fake's record of the uploads is not the road's memory.
        services.clearRequests();
        window->hide();
        press();
        waitUntil([&] { return form().isRecording() && AudioCapture::instance().firstSamplesTime().has_value(); });
        waitUntil([] { return false; }, int(speech.count()));
        keyDownNs = -1;
        const qint64 start = clock.nsecsElapsed();
        press();
        const bool pasted = waitUntil([&] { return keyDownNs >= 0; });
        waitUntil([&] { return !form().isRecording() && !form().isTranscribing(); });
        if (!pasted)
            return std::nullopt;
        return keyDownNs - start;
    }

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
        const std::optional<qint64> stopToPaste = r.dictate(std::chrono::milliseconds(300));
        if (!stopToPaste) {
            state.SkipWithError("no paste");
            break;
        }
        // The paste came after the fake cloud service answered the upload.
        if (r.services.requests("POST", QStringLiteral("/api/v1/ai/transcribe/")).size() != 1) {
            state.SkipWithError("the recording was not uploaded");
            break;
        }
        state.SetIterationTime(*stopToPaste / 1e9 - 0.100);
    }
}
BENCHMARK(BM_StopToPaste)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Anonymous memory after the 10th and the 150th dictation of one run.
void BM_MemoryOverDictations(benchmark::State &state)
{
    Road &r = road();
    long after10 = -1;
    long after150 = -1;
    int done = 0;
    for (auto _ : state) {
        if (!r.dictate(std::chrono::milliseconds(200))) {
            state.SkipWithError("no paste");
            break;
        }
        ++done;
        if (done == 10 || done == 150) {
            QCoreApplication::processEvents();
            (done == 10 ? after10 : after150) = anonymousKib();
        }
    }
    state.counters["anon_MiB_after_10"] = after10 / 1024.0;
    state.counters["anon_MiB_after_150"] = after150 / 1024.0;
    state.counters["KiB_per_dictation"] = double(after150 - after10) / 140.0;
}
BENCHMARK(BM_MemoryOverDictations)->Unit(benchmark::kMillisecond)->Iterations(150);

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
