/*
 * Turns a finished recording into pasted text. transcribeAndPaste reads the active mode, writes a
 * 16-bit copy of the recording and runs the voice check on that copy. It then transcribes with the
 * mode's engine: the local worker, a custom provider or the cloud service. When the cloud refuses
 * the access token, one token refresh and one more cloud request follow. Other failures are
 * rethrown, and reported to the crash-report client unless they are network or credit failures.
 * The local worker and the model service live in one shared state, made on first use and
 * replaceable through the setters.
 */
#include "app/dictation/dictation_pipeline.h"

#include "app/account/token_refresh_service.h"
#include "app/audio/audio_converter.h"
#include "app/audio/voice_detector.h"
#include "app/crash_reports/crash_report_client.h"
#include "app/host_channels/clipboard_service.h"
#include "app/modes/active_mode_manager.h"
#include "app/startup/app_state.h"
#include "app/transcription/cloud/ai_service.h"
#include "app/transcription/cloud/cloud_transcription_exceptions.h"
#include "app/transcription/local/local_transcription_service.h"
#include "app/transcription/local/local_transcription_worker.h"
#include "app/transcription/providers/provider_factory.h"
#include "app/transcription/providers/provider_storage.h"
#include "app/tray/tray_menu.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/folders.h"
#include "platform/http_client.h"
#include "platform/log.h"
#include "platform/multi_window.h"

using platform::debugLog;

namespace transcription_service {
namespace {

// Shared by the whole process; an empty cloudUrl means the service's own default address.
struct Shared
{
    std::unique_ptr<LocalTranscriptionWorker> worker;
    std::unique_ptr<LocalTranscriptionService> service;
    QString cloudUrl;
    QString modelHubUrl;
};

Shared &shared()
{
    static Shared state;
    return state;
}

std::optional<QString> languageOrNone(const QString &inputLanguage)
{
    // Only the exact value auto means detection; any other string, empty included, is passed on.
    if (inputLanguage == QLatin1String("auto"))
        return std::nullopt;
    return inputLanguage;
}

AiService cloudService()
{
    return shared().cloudUrl.isEmpty() ? AiService() : AiService(shared().cloudUrl);
}

bool isNetworkError(std::exception_ptr error)
{
    try {
        // An HttpException, or any error whose text mentions SocketException, counts as a network
        // error.
        std::rethrow_exception(error);
    } catch (const platform::HttpException &) {
        return true;
    } catch (...) {
        return currentExceptionText(std::current_exception()).contains(QLatin1String("SocketException"));
    }
}

void followModelUnloads()
{
    // Set before every warm-up and load, so an unload at any time clears the loaded flag and
    // refreshes the tray icon.
    localTranscriptionWorker().setOnModelUnloaded([] {
        AppState::isLocalModelLoaded = false;
        platform::startDetached(tray_menu::updateTrayIcon(), QStringLiteral("Tray icon update"));
    });
}

QCoro::Task<> markModelLoaded()
{
    // The flag is set before the icon update so that the icon shows the loaded model.
    AppState::isLocalModelLoaded = true;
    auto icon = tray_menu::updateTrayIcon();
    co_await icon;
}

// Asked of the main window, which owns the folders.
QCoro::Task<QString> applicationSupportFolder()
{
    auto call = platform::MultiWindow::instance().invokeMethod(platform::MultiWindow::mainWindowId,
                                                               QStringLiteral("app/main_handler"),
                                                               QStringLiteral("getApplicationSupportDirectory"));
    const platform::Value answer = co_await call;
    // A non-string answer, such as null, fails the call.
    if (answer.typeId() != QMetaType::QString)
        throw Exception(QStringLiteral("The application support folder is unknown"));
    co_return answer.toString();
}

QCoro::Task<QString> transcribeWithCustomProvider(QString pcm16Path, Mode mode, QString inputLanguage)
{
    // Each missing step, from the selected model id to a created provider, throws
    // ProviderConfigurationException naming what is missing.
    if (!mode.providerModelId)
        throw ProviderConfigurationException(QStringLiteral("No provider model selected for custom mode"));
    auto findModel = ProviderStorage::getModelById(*mode.providerModelId);
    const std::optional<ProviderModel> model = co_await findModel;
    if (!model)
        throw ProviderConfigurationException(QStringLiteral("Provider model not found: ") + *mode.providerModelId);
    auto findProvider = ProviderStorage::getProviderById(model->providerId);
    const std::optional<Provider> provider = co_await findProvider;
    if (!provider)
        throw ProviderConfigurationException(QStringLiteral("Provider not found: ") + model->providerId);
    auto create = TranscriptionProviderFactory::create(*model, *provider);
    const std::unique_ptr<TranscriptionProvider> engine = co_await create;
    if (!engine)
        throw ProviderConfigurationException(QStringLiteral("Failed to create provider. Check API key configuration."));
    auto transcribe = engine->transcribe(pcm16Path, languageOrNone(inputLanguage));
    const TranscriptionProviderResult result = co_await transcribe;
    co_return result.text;
}

QCoro::Task<std::optional<QString>> transcribeWithEngine(QString pcm16Path, Mode mode, std::optional<QString> prompt)
{
    // Any mode other than local and custom uses the cloud service.
    if (mode.transcriptionMode == QLatin1String("local")) {
        if (!mode.localModel)
            throw Exception(QStringLiteral("No local model selected for local mode"));
        LocalTranscriptionWorker &worker = localTranscriptionWorker();
        // A worker that isn't loaded, or that holds another model, is loaded with the mode's model
        // first.
        if (!worker.isInitialized() || worker.currentModel() != mode.localModel) {
            auto load = initializeLocalTranscription(*mode.localModel);
            co_await load;
        }
        auto transcribe = worker.transcribeFromFile(pcm16Path, languageOrNone(mode.inputLanguage));
        co_return co_await transcribe;
    }
    if (mode.transcriptionMode == QLatin1String("custom")) {
        auto transcribe = transcribeWithCustomProvider(pcm16Path, mode, mode.inputLanguage);
        co_return co_await transcribe;
    }
    AiService service = cloudService();
    auto transcribe = service.transcribeAudio(pcm16Path, mode.inputLanguage, mode.outputLanguage, prompt);
    co_return co_await transcribe;
}

// One token refresh and one more cloud request after the cloud refused the token.
QCoro::Task<std::optional<QString>> retryCloudAfterRefresh(QString pcm16Path, Mode mode, std::optional<QString> prompt)
{
    auto refresh = TokenRefreshService::refreshAccessToken();
    co_await refresh;
    AiService service = cloudService();
    auto transcribe = service.transcribeAudio(pcm16Path, mode.inputLanguage, mode.outputLanguage, prompt);
    co_return co_await transcribe;
}

}

QString pcm16PathFor(const QString &wavPath)
{
    // /tmp/rec.wav gives /tmp/rec_pcm16.wav. /tmp/v1.0/rec has its only dot before the last slash
    // and gives /tmp/v1.0/rec_pcm16, as does a path with no dot.
    const int dot = wavPath.lastIndexOf(QLatin1Char('.'));
    const int slash = wavPath.lastIndexOf(QLatin1Char('/'));
    if (dot < 0 || dot < slash)
        return wavPath + QStringLiteral("_pcm16");
    return wavPath.left(dot) + QStringLiteral("_pcm16") + wavPath.mid(dot);
}

QCoro::Task<TranscriptionResult> transcribeAndPaste(QString wavPath)
{
    const Mode mode = co_await ActiveModeManager::getActiveMode();
    // An empty prompt is sent as none.
    const std::optional<QString> prompt = mode.prompt.isEmpty() ? std::nullopt : std::optional<QString>(mode.prompt);
    const QString pcm16Path = pcm16PathFor(wavPath);

    // A copy that cannot be written fails the run (RecordingFileException);
    // any other failed copy leaves nothing for the voice check to find.
    auto convert = AudioResampler::convertFloat32ToInt16File(wavPath, pcm16Path);
    co_await convert;
    auto check = hasSpeech(pcm16Path);
    // A recording with no speech ends here with NoVoiceDetectedException, before any engine is
    // asked.
    if (!co_await check)
        throw NoVoiceDetectedException();

    std::optional<QString> text;
    std::exception_ptr failure;
    // The failure is kept and handled after the try, because co_await can't appear inside a catch
    // handler and the retry needs it.
    try {
        auto transcribe = transcribeWithEngine(pcm16Path, mode, prompt);
        text = co_await transcribe;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        bool expiredToken = false;
        try {
            std::rethrow_exception(failure);
        } catch (const AccessRestrictedException &) {
            // Only non-local modes take the refresh-and-retry path; a local run rethrows.
            expiredToken = mode.transcriptionMode != QLatin1String("local");
        } catch (const InsufficientCreditsException &) {
        } catch (...) {
            // Any other failure is reported unless it is a network error; credit failures skip the
            // report. All of them are rethrown below.
            if (!isNetworkError(failure))
                CrashReportClient::instance().captureException(failure);
        }
        if (!expiredToken)
            std::rethrow_exception(failure);
        // If the retry fails, that failure propagates without a report.
        auto retry = retryCloudAfterRefresh(pcm16Path, mode, prompt);
        text = co_await retry;
    }

    debugLog(text.value_or(QStringLiteral("null")));
    // The path of the copy goes back to the caller; pasted stays false when no text came back.
    TranscriptionResult result{text, pcm16Path, false};
    if (text) {
        auto paste = ClipboardService::copyAndPaste(*text);
        result.pasted = co_await paste;
        debugLog(QStringLiteral("pasted"));
    }
    co_return result;
}

QCoro::Task<> warmUpLocalTranscription()
{
    // Best effort: every failure is logged and swallowed.
    try {
        const Mode mode = co_await ActiveModeManager::getActiveMode();
        if (mode.transcriptionMode != QLatin1String("local")) {
            debugLog(QStringLiteral("Active mode uses cloud transcription, skipping warm-up"));
            co_return;
        }
        if (!mode.localModel) {
            debugLog(QStringLiteral("No local model selected, skipping warm-up"));
            co_return;
        }
        // Reads the folder directly, while initializeLocalTranscription asks the main window for
        // it.
        const QString folder = platform::folders::applicationSupport();
        followModelUnloads();
        LocalTranscriptionWorker &worker = localTranscriptionWorker();
        auto warmUp = worker.warmUp(folder, *mode.localModel);
        co_await warmUp;
        // The loaded flag is set only when the warm-up left the worker initialized.
        if (worker.isInitialized()) {
            auto loaded = markModelLoaded();
            co_await loaded;
        }
    } catch (...) {
        debugLog(QStringLiteral("Warm-up failed: ") + currentExceptionText(std::current_exception()));
    }
}

QCoro::Task<> initializeLocalTranscription(QString modelKey)
{
    const QString folder = co_await applicationSupportFolder();
    LocalTranscriptionWorker &worker = localTranscriptionWorker();
    auto check = worker.checkModelOnly(folder, modelKey);
    co_await check;
    // Checked before loading so that a missing model gives a clear error rather than a load
    // failure.
    if (!worker.hasModelFile())
        throw Exception(QStringLiteral("Local model not downloaded. Please download the model first."));
    followModelUnloads();
    try {
        auto load = worker.initialize(folder, modelKey);
        co_await load;
    } catch (...) {
        debugLog(QStringLiteral("Local model initialization failed: ") + currentExceptionText(std::current_exception()));
        // The failure is logged and rethrown, and the loaded flag stays as it was.
        throw;
    }
    auto loaded = markModelLoaded();
    co_await loaded;
}

QCoro::Task<bool> isLocalTranscriptionReady(QString modelKey)
{
    const QString folder = co_await applicationSupportFolder();
    LocalTranscriptionWorker &worker = localTranscriptionWorker();
    auto check = worker.checkModelOnly(folder, modelKey);
    co_await check;
    // Ready only when the worker is loaded, the model file exists and the loaded model is the one
    // asked about.
    co_return worker.isInitialized() && worker.hasModelFile() && worker.currentModel() == modelKey;
}

QCoro::Task<> disposeLocalTranscription()
{
    auto dispose = localTranscriptionWorker().dispose();
    co_await dispose;
    // The flag is cleared after the worker is disposed, then the icon is updated.
    AppState::isLocalModelLoaded = false;
    auto icon = tray_menu::updateTrayIcon();
    co_await icon;
}

LocalTranscriptionWorker &localTranscriptionWorker()
{
    auto &worker = shared().worker;
    // Made on first use with default options and the system clock; setLocalTranscriptionWorker
    // replaces it.
    if (!worker)
        worker = std::make_unique<LocalTranscriptionWorker>(LocalTranscriptionWorker::Options{}, platform::Clock::system());
    return *worker;
}

LocalTranscriptionService &localTranscriptionService()
{
    auto &service = shared().service;
    // The hub address is read when the service is made, so a later change takes effect only
    // through setModelHubUrl's reset.
    if (!service)
        service = std::make_unique<LocalTranscriptionService>(nullptr, shared().modelHubUrl);
    return *service;
}

void setLocalTranscriptionWorker(std::unique_ptr<LocalTranscriptionWorker> worker)
{
    shared().worker = std::move(worker);
}

void setModelHubUrl(QString url)
{
    shared().modelHubUrl = std::move(url);
    // Made again on next use; a download running on the old one ends.
    shared().service.reset();
}

void setCloudServiceUrl(QString url)
{
    // cloudService reads this on every call, so the next transcription uses the new address.
    shared().cloudUrl = std::move(url);
}

}
