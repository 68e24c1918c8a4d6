/*
 * Tests the dictation pipeline end to end. transcribeAndPaste takes a WAV recording and writes a
 * 16-bit copy beside it. It sends that copy to the cloud service, a custom provider or an
 * on-device worker, then puts the text on the clipboard and posts ctrl+v. DictationPipelineTest
 * sets up its globals on top of AccountTest: it points the cloud URL at the fake server, installs
 * a fake key poster and tray, captures crash reports into a list and signs in. TearDown clears
 * each of these again. LocalPipelineTest adds a worker program with a test engine library, and a
 * main-window handler that answers with the support directory.
 */
#include "unit/account/account_fixture.h"
#include "unit/audio/test_audio.h"
#include "unit/local_engine/local_engine_fixture.h"

#include "app/crash_reports/crash_report_client.h"
#include "app/dictation/dictation_pipeline.h"
#include "app/host_channels/clipboard_service.h"
#include "app/modes/active_mode_manager.h"
#include "app/modes/mode_storage.h"
#include "app/startup/app_state.h"
#include "app/transcription/cloud/cloud_transcription_exceptions.h"
#include "app/transcription/local/local_models.h"
#include "app/transcription/local/local_transcription_worker.h"
#include "app/transcription/providers/provider_key_storage.h"
#include "app/transcription/providers/provider_storage.h"
#include "app/tray/tray_menu.h"
#include "fakes/fake_key_poster.h"
#include "fakes/fake_tray.h"
#include "platform/engine.h"
#include "platform/http_client.h"
#include "platform/multi_window.h"
#include "support/failure_text.h"
#include "support/temp_preferences.h"
#include "support/test_modes.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

using fakes::ScriptedResponse;
using testsupport::failureText;
using testsupport::testMode;

// Scripted responses and recorded requests on the fake server are keyed by method and path, so
// every test refers to the cloud endpoints through these two constants.
const QString transcribePath = QStringLiteral("/api/v1/ai/transcribe/");
const QString refreshPath = QStringLiteral("/api/v1/auth/user/access_token_refresh/");

class DictationPipelineTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        // The clock is set to advance by itself, and the same clock is handed to the clipboard
        // service below.
        clock.setAutoAdvance(true);
        // Every cloud request goes to the fake server; the "network down" case later replaces this
        // URL with a closed port.
        transcription_service::setCloudServiceUrl(server.baseUrl());
        auto poster = std::make_unique<fakes::FakeKeyPoster>();
        // A raw pointer is kept before ownership moves into ClipboardService, so tests can read
        // the posted keys and set the fail flag.
        keys = poster.get();
        ClipboardService::setKeyPoster(std::move(poster));
        ClipboardService::setClock(&clock);
        auto fakeTray = std::make_unique<fakes::FakeTray>();
        tray = fakeTray.get();
        tray_menu::setTray(std::move(fakeTray));
        // Reports are not sent but appended to `reports` by the callback, so tests can count
        // exactly which failures were reported.
        CrashReportClient::instance().start({.serviceUrl = QStringLiteral("http://127.0.0.1:9")},
                                            [this](const QString &, const QJsonObject &report) { reports.append(report); });
        // Signs in with an access token and a refresh token, which gives the refresh test a
        // refresh token to exchange.
        signIn(QStringLiteral("expired-or-not"), 3600, QStringLiteral("refresh-1"), 86400);
    }

    void TearDown() override
    {
        // These services are global, so each one is cleared here; otherwise a fake key poster,
        // tray, worker or the local-model flag would leak into the next test.
        CrashReportClient::instance().start({}, nullptr);
        transcription_service::setLocalTranscriptionWorker(nullptr);
        transcription_service::setCloudServiceUrl({});
        tray_menu::setTray(nullptr);
        ClipboardService::setKeyPoster(nullptr);
        ClipboardService::setClock(nullptr);
        AppState::isLocalModelLoaded = false;
        AccountTest::TearDown();
    }

    // A provider and its model "whisper-1" in the stores; `endpoint` only for own services.
    Provider storeProvider(const QString &providerId, const QString &modelId, ProviderType type = ProviderType::openai,
                           std::optional<QString> endpoint = std::nullopt)
    {
        // Timestamps come from the fixture clock, and the provider is saved before its model is
        // stored against it.
        Provider provider;
        provider.id = providerId;
        provider.name = "Provider " + providerId;
        provider.type = type;
        provider.endpoint = endpoint;
        provider.createdAt = provider.updatedAt = ProviderTimestamp::fromDateTime(clock.now());
        runTask(ProviderStorage::saveProvider(provider));
        storeModel(modelId, providerId);
        return provider;
    }

    void storeModel(const QString &modelId, const QString &providerId)
    {
        ProviderModel model;
        model.id = modelId;
        model.providerId = providerId;
        model.name = "Whisper";
        // `id` is the store key that modes refer to, while `modelId` is the model name the
        // provider itself gets.
        model.modelId = "whisper-1";
        model.createdAt = ProviderTimestamp::fromDateTime(clock.now());
        runTask(ProviderStorage::saveModel(model));
    }

    void useMode(Mode active)
    {
        // The given mode becomes the only stored mode and is then made active.
        runTask(ModeStorage::reorderModes({active}));
        runTask(ActiveModeManager::setActiveMode(active));
    }

    // A recording as the recorder writes it: 32-bit float, 16 kHz, mono.
    QString recording(bool speech)
    {
        // The counter gives each call a new file; the first call writes recording_1.wav, the
        // second recording_2.wav.
        const QString path = folder.filePath(QStringLiteral("recording_%1.wav").arg(++recordings));
        // 32000 samples at 16000 Hz make two seconds of audio. The speech case is noise; the
        // silent case is all zeros, which the pipeline rejects as having no voice.
        testaudio::writeWav(path, speech ? testaudio::noise(0.3, 32000) : std::vector<float>(32000, 0.0f), 16000);
        return path;
    }


    testsupport::TempPreferences prefs;
    QTemporaryDir folder;
    int recordings = 0;
    fakes::FakeKeyPoster *keys = nullptr;
    fakes::FakeTray *tray = nullptr;
    QList<QJsonObject> reports;
};

}

// pcm16PathFor puts "_pcm16" before the last extension of the file name only. Dots in folder names
// are ignored, and a name without an extension gets the suffix appended.
TEST(DictationPipelinePaths, TheSixteenBitCopyLiesBesideTheRecording)
{
    struct Case { const char *in; const char *out; };
    const Case cases[] = {
        {"/run/user/1/murmelo/recordings/recording_1700000000000.wav", "/run/user/1/murmelo/recordings/recording_1700000000000_pcm16.wav"},
        {"a.b/c.d.wav", "a.b/c.d_pcm16.wav"},
        {"folder.v2/recording", "folder.v2/recording_pcm16"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(transcription_service::pcm16PathFor(c.in), c.out) << c.in;
}

TEST_F(DictationPipelineTest, CloudTextIsPastedOnceWithTheModesLanguagesAndInstruction)
{
    Mode active = testMode("m1", "cloud");
    active.inputLanguage = "de";
    active.outputLanguage = "en";
    active.prompt = "Formal tone";
    useMode(active);
    server.on("POST", transcribePath, ScriptedResponse::json(200, R"({"text":"Guten Tag"})"));

    const QString wav = recording(true);
    // runTask drives the coroutine to completion and returns its result or rethrows its failure.
    const TranscriptionResult result = runTask(transcription_service::transcribeAndPaste(wav));
    EXPECT_EQ(result.text, "Guten Tag");
    EXPECT_TRUE(result.pasted);
    EXPECT_EQ(result.pcm16Path, transcription_service::pcm16PathFor(wav));
    EXPECT_TRUE(QFileInfo::exists(result.pcm16Path));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Guten Tag");
    // A single down and up of ctrl+v is one paste.
    EXPECT_EQ(keys->posted, (QStringList{"down:ctrl+v", "up:ctrl+v"}));

    const auto sent = server.requests("POST", transcribePath);
    ASSERT_EQ(sent.size(), 1);
    QStringList fields;
    // Each multipart field becomes name=value, with file parts shown by file name. The expected
    // list fixes both the field order and that the 16-bit copy is uploaded, not the original.
    for (const fakes::RecordedPart &part : sent[0].parts)
        fields << part.name + "=" + (part.fileName.isEmpty() ? QString::fromUtf8(part.data) : part.fileName);
    EXPECT_EQ(fields, (QStringList{"input_language=de", "output_language=en", "prompt=Formal tone",
                                   "file=" + QFileInfo(result.pcm16Path).fileName()}));
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(DictationPipelineTest, ASilentRecordingSendsNothing)
{
    useMode(testMode("m1", "cloud"));
    // A silent recording fails with NoVoiceDetectedException before any request is made.
    EXPECT_THROW(runTask(transcription_service::transcribeAndPaste(recording(false))), NoVoiceDetectedException);
    // A recording that cannot be converted leaves nothing to check either.
    EXPECT_THROW(runTask(transcription_service::transcribeAndPaste(folder.filePath("missing.wav"))),
                 NoVoiceDetectedException);
    // Neither failing call reached the server, posted keys or produced a report.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(keys->posted.isEmpty());
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(DictationPipelineTest, AnExpiredTokenIsRefreshedOnceAndTheRequestSentOnceMore)
{
    useMode(testMode("m1", "cloud"));
    server.on("POST", refreshPath, ScriptedResponse::json(200, R"({"access_token":"fresh","expires_in":3600})"));
    server.onSequence("POST", transcribePath,
                      {ScriptedResponse::text(401, "expired"), ScriptedResponse::json(200, R"({"text":"second try"})")});
    const TranscriptionResult result = runTask(transcription_service::transcribeAndPaste(recording(true)));
    EXPECT_EQ(result.text, "second try");
    EXPECT_EQ(server.requests("POST", refreshPath).size(), 1);
    const auto sent = server.requests("POST", transcribePath);
    ASSERT_EQ(sent.size(), 2);
    // The retry carries the refreshed access token.
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer fresh");
    EXPECT_EQ(keys->posted.size(), 2);

    // Refused again after the refresh: no third request, no second refresh, no report.
    server.on("POST", transcribePath, ScriptedResponse::text(401, "expired"));
    server.clearRequests();
    EXPECT_THROW(runTask(transcription_service::transcribeAndPaste(recording(true))), AccessRestrictedException);
    EXPECT_EQ(server.requests("POST", refreshPath).size(), 1);
    // After clearing, there is still one refresh and two transcribe requests: the pipeline
    // refreshes once, retries once and then throws.
    EXPECT_EQ(server.requests("POST", transcribePath).size(), 2);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(DictationPipelineTest, FailuresPassOnAndOnlyUnexpectedOnesAreReported)
{
    useMode(testMode("m1", "cloud"));
    // `text` is the exact failure text, or null when any failure will do; `reported` is how many
    // crash reports the case must produce.
    struct Case { const char *name; std::function<void()> script; const char *text; int reported; };
    const Case cases[] = {
        {"no credits", [&] { server.on("POST", transcribePath, ScriptedResponse::text(402, "")); },
         "InsufficientCreditsException: Insufficient credits to perform transcription", 0},
        {"server failure", [&] { server.on("POST", transcribePath, ScriptedResponse::text(500, "")); },
         "TranscriptionException: Transcription failed (Status: 500)", 1},
        {"network down", [&] { transcription_service::setCloudServiceUrl(closedPortUrl()); }, nullptr, 0},
    };
    for (const Case &c : cases) {
        // Reports are cleared per case, so each count covers only its own case.
        reports.clear();
        c.script();
        const QString text = failureText([&] { runTask(transcription_service::transcribeAndPaste(recording(true))); });
        if (c.text)
            EXPECT_EQ(text, c.text) << c.name;
        else
            EXPECT_NE(text, "<no failure>") << c.name;
        EXPECT_EQ(reports.size(), c.reported) << c.name;
    }
    // No case pasted anything.
    EXPECT_TRUE(keys->posted.isEmpty());
}

// An own provider whose connection closes before it answers: the HTTP client's
// own failure, which the recording form names a network error, and no report.
TEST_F(DictationPipelineTest, AnOwnProvidersBrokenConnectionPassesOnAsTheClientsFailureUnreported)
{
    // A custom provider's endpoint is used as given, so requests go to the fake server under
    // /dropped/v1 plus /audio/transcriptions.
    storeProvider("p-own", "pm-own", ProviderType::custom, server.baseUrl() + "/dropped/v1");
    runTask(ProviderKeyStorage::setApiKey("p-own", "sk-test"));
    Mode own = testMode("own", "custom");
    own.providerModelId = "pm-own";
    useMode(own);
    server.on("POST", "/dropped/v1/audio/transcriptions", ScriptedResponse{.dropConnection = true});

    reports.clear();
    // The failure is captured first and its type checked by rethrowing it.
    std::exception_ptr failure;
    try {
        runTask(transcription_service::transcribeAndPaste(recording(true)));
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), platform::HttpException);
    EXPECT_TRUE(reports.isEmpty());
    // One request only: the dropped connection is not retried.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(DictationPipelineTest, AFailedPasteKeepsTheTextOnTheClipboardAndSaysSo)
{
    useMode(testMode("m1", "cloud"));
    server.on("POST", transcribePath, ScriptedResponse::json(200, R"({"text":""})"));
    // With the fail flag set, posting the paste keys fails.
    keys->fail = true;
    const TranscriptionResult result = runTask(transcription_service::transcribeAndPaste(recording(true)));
    // An empty text is still put on the clipboard.
    EXPECT_EQ(result.text, "");
    // A failed paste is not thrown; it comes back as pasted = false with the text kept.
    EXPECT_FALSE(result.pasted);

    server.on("POST", transcribePath, ScriptedResponse::json(200, R"({"text":"keep me"})"));
    EXPECT_FALSE(runTask(transcription_service::transcribeAndPaste(recording(true))).pasted);
    // The text stays on the clipboard so the user can still paste it by hand.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "keep me");
}

TEST_F(DictationPipelineTest, ModesThatCannotBeUsedAsConfigured)
{
    Mode local = testMode("local", "local");
    Mode noModel = testMode("custom-none", "custom");
    Mode unknownModel = testMode("custom-unknown", "custom");
    unknownModel.providerModelId = "pm-gone";
    Mode noKey = testMode("custom-nokey", "custom");
    noKey.providerModelId = "pm-1";
    storeProvider("p-1", "pm-1");
    Mode lostProvider = testMode("custom-lost", "custom");
    lostProvider.providerModelId = "pm-2";
    // Model pm-2 refers to provider p-gone, which is never stored.
    storeModel("pm-2", "p-gone");

    struct Case { Mode mode; const char *text; };
    // The local mode has no local model set; noKey has a stored provider and model but no API key.
    const Case cases[] = {
        {local, "Exception: No local model selected for local mode"},
        {noModel, "ProviderConfigurationException: No provider model selected for custom mode"},
        {unknownModel, "ProviderConfigurationException: Provider model not found: pm-gone"},
        {lostProvider, "ProviderConfigurationException: Provider not found: p-gone"},
        {noKey, "ProviderConfigurationException: Failed to create provider. Check API key configuration."},
    };
    for (const Case &c : cases) {
        useMode(c.mode);
        EXPECT_EQ(failureText([&] { runTask(transcription_service::transcribeAndPaste(recording(true))); }).toStdString(), c.text)
            << c.mode.id.toStdString();
    }
    // The local mode failure does not start the worker.
    EXPECT_FALSE(transcription_service::localTranscriptionWorker().isWorkerRunning());
    EXPECT_TRUE(server.requests().isEmpty());
    // All five configuration failures are reported, one report per case.
    EXPECT_EQ(reports.size(), 5);
}

// The on-device engine: the worker program with the test engine library.
class LocalPipelineTest : public DictationPipelineTest
{
protected:
    void SetUp() override
    {
        DictationPipelineTest::SetUp();
        support = supportDir.path();
        engineLog = supportDir.filePath("engine.log");
        // The test engine writes one line to this log on each model load, which engineLoads
        // counts.
        qputenv("MURMELO_TEST_ENGINE_LOG", engineLog.toUtf8());
        const auto model = findLocalModel("standard");
        // A sparse file of the model's full size puts a file of that size at the model path
        // without writing its bytes.
        localenginetest::writeSparseFile(modelFilePath(support, *model), model->sizeInBytes);
        localenginetest::writeFile(supportDir.filePath("vad.bin"), "vad");
        // The warmed-up model list is static, so it is cleared before each local test.
        LocalTranscriptionWorker::warmedUpModels().clear();
        LocalTranscriptionWorker::Options options;
        options.unloadTimeoutMinutes = [] { return 0; };
        options.workerProgram = localenginetest::workerProgram();
        options.engineLibrary = localenginetest::testEngineLibrary();
        options.vadModelPath = supportDir.filePath("vad.bin");
        transcription_service::setLocalTranscriptionWorker(std::make_unique<LocalTranscriptionWorker>(options, clock));

        // The main window answers where the application's files are.
        multiWindow.setMainEngine(&mainEngine);
        platform::MultiWindow::setInstance(&multiWindow);
        // Only getApplicationSupportDirectory is answered, with the temporary support folder; any
        // other method gets an empty value.
        mainEngine.messenger()->setHandler("app/main_handler", [this](platform::MethodCall call) -> QCoro::Task<platform::Value> {
            if (call.method == "getApplicationSupportDirectory")
                co_return platform::Value(support);
            co_return platform::Value();
        });
    }

    void TearDown() override
    {
        // The local transcription is disposed before the window instance is removed.
        runTask(transcription_service::disposeLocalTranscription());
        platform::MultiWindow::setInstance(nullptr);
        qunsetenv("MURMELO_TEST_ENGINE_LOG");
        DictationPipelineTest::TearDown();
    }

    // Counts the non-empty lines in the engine log, so a missing log means zero loads.
    int engineLoads() const
    {
        QFile log(engineLog);
        if (!log.open(QIODevice::ReadOnly))
            return 0;
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts).size();
    }

    QTemporaryDir supportDir;
    QString support;
    QString engineLog;
    platform::MultiWindow multiWindow{[](platform::Engine &, const QStringList &) {}};
    platform::Engine mainEngine{platform::MultiWindow::mainWindowId, {}};
};

TEST_F(LocalPipelineTest, LoadsTheModelOnceAndPassesNoLanguageForAuto)
{
    Mode local = testMode("local", "local");
    local.localModel = "standard";
    useMode(local);
    const TranscriptionResult first = runTask(transcription_service::transcribeAndPaste(recording(true)));
    // The test engine echoes the sample count and the language, which is "auto" when the mode sets
    // no input language.
    EXPECT_EQ(first.text, "Test transcription of 32000 samples, language auto");
    EXPECT_TRUE(AppState::isLocalModelLoaded);
    // Loading the model sets the app flag and switches the tray icon to the loaded one.
    EXPECT_EQ(tray->iconPath, ":/assets/icon_model_loaded.svg");
    EXPECT_TRUE(runTask(transcription_service::isLocalTranscriptionReady("standard")));

    local.inputLanguage = "fr";
    useMode(local);
    const TranscriptionResult second = runTask(transcription_service::transcribeAndPaste(recording(true)));
    EXPECT_EQ(second.text, "Test transcription of 32000 samples, language fr");
    // Two transcriptions, one engine load: the loaded model is reused.
    EXPECT_EQ(engineLoads(), 1);
    EXPECT_TRUE(server.requests().isEmpty());

    runTask(transcription_service::disposeLocalTranscription());
    // Disposing clears the flag, restores the plain icon and leaves the model not ready.
    EXPECT_FALSE(AppState::isLocalModelLoaded);
    EXPECT_EQ(tray->iconPath, ":/assets/icon.svg");
    EXPECT_FALSE(runTask(transcription_service::isLocalTranscriptionReady("standard")));
}

TEST_F(LocalPipelineTest, AModelThatWasNotDownloadedIsNotLoaded)
{
    // "pro" was never written to disk, so it fails as not downloaded, while an unknown name fails
    // before any file check.
    EXPECT_EQ(failureText([&] { runTask(transcription_service::initializeLocalTranscription("pro")); }),
              "Exception: Local model not downloaded. Please download the model first.");
    EXPECT_EQ(failureText([&] { runTask(transcription_service::initializeLocalTranscription("nonsense")); }),
              "Exception: Unknown model: nonsense");
    EXPECT_FALSE(AppState::isLocalModelLoaded);
    // Neither failed initialization loaded the engine.
    EXPECT_EQ(engineLoads(), 0);
}
