/*
 * Draws the providers settings page, the provider and model editors and the local model download
 * dialog. It works against stored example providers and a fake HTTP server that answers for the
 * provider endpoints and the model host. The settings open through the recording window's state
 * and rail page 2 is selected. Each step then drives the page's or editor's state and waits for
 * its asynchronous work with waitUntil or settle before shooting. Provider base URLs point at the
 * fake server at the start and are restored to their defaults at the end, with the settings left
 * on page 0.
 */
#include "screen_scene.h"
#include "screen_sets.h"

#include "app/dictation/recording_window.h"
#include "app/dictation/recording_window_state.h"
#include "app/ui/engine_window.h"
#include "app/settings/providers/edit_model_page.h"
#include "app/settings/providers/edit_provider_page.h"
#include "app/settings/providers/edit_provider_page_state.h"
#include "app/settings/providers/connection_test_state.h"
#include "app/settings/providers/providers_page.h"
#include "app/settings/providers/providers_page_state.h"
#include "app/settings/settings_frame_state.h"
#include "app/settings/settings_navigator.h"
#include "app/settings/settings_page.h"
#include "app/transcription/local/download_dialog.h"
#include "app/transcription/local/download_dialog_state.h"
#include "app/transcription/local/local_models.h"
#include "app/transcription/local/local_transcription_service.h"
#include "app/transcription/providers/provider_key_storage.h"
#include "app/transcription/providers/provider_storage.h"
#include "fakes/fake_http_server.h"
#include "platform/detached.h"
#include "platform/folders.h"
#include "support/coro.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <functional>

using namespace std::chrono_literals;

namespace {

// The path the fake server answers for the connection test; it extends the /openai/v1 endpoint the
// custom provider is given below.
const QString transcriptions = QStringLiteral("/openai/v1/audio/transcriptions");

// Saves two providers, then three models, and sets an API key for each model's provider.
void storeExampleProviders()
{
    Provider openAi;
    openAi.id = QStringLiteral("1767225600000");
    openAi.name = QStringLiteral("My OpenAI");
    openAi.createdAt = ProviderTimestamp::fromDateTime(QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
    openAi.updatedAt = openAi.createdAt;
    // The second provider starts as a copy of the first, so it keeps the same timestamps and
    // differs only in id, name, type and endpoint.
    Provider local = openAi;
    local.id = QStringLiteral("1767225700000");
    local.name = QStringLiteral("Office server");
    local.type = ProviderType::custom;
    local.endpoint = QStringLiteral("https://speech.example.com/v1");
    runTask(ProviderStorage::saveProvider(openAi));
    runTask(ProviderStorage::saveProvider(local));
    // Each entry refers to its provider. A model's id is the provider id plus the suffix, so the
    // first provider's models end in _1 and _2.
    const struct
    {
        const Provider &provider;
        const char *suffix;
        const char *name;
        const char *modelId;
    } models[] = {{openAi, "_1", "Whisper", "whisper-1"},
                  {openAi, "_2", "GPT-4o Transcribe", "gpt-4o-transcribe"},
                  {local, "_1", "Whisper Large", "whisper-large-v3"}};
    for (const auto &m : models) {
        ProviderModel model;
        model.id = m.provider.id + QLatin1String(m.suffix);
        model.providerId = m.provider.id;
        model.name = QLatin1String(m.name);
        model.modelId = QLatin1String(m.modelId);
        model.createdAt = openAi.createdAt;
        runTask(ProviderStorage::saveModel(model));
        // The key is set once per model, so the first provider's key is written twice with the
        // same value.
        runTask(ProviderKeyStorage::setApiKey(m.provider.id, QStringLiteral("sk-example")));
    }
}

// A model file on disk, so its row shows as downloaded and its download completes at once.
void placeModelFile(const QString &key)
{
    // The models folder is created first, because QFile cannot open a file for writing in a folder
    // that does not exist.
    QDir().mkpath(modelsFolder(platform::folders::applicationSupport()));
    // findLocalModel is dereferenced, so the key must name a known local model.
    QFile file(modelFilePath(platform::folders::applicationSupport(), *findLocalModel(key)));
    // Opening for writing creates an empty file, which closes when the QFile goes out of scope.
    file.open(QIODevice::WriteOnly);
}

void waitUntil(const std::function<bool()> &condition)
{
    // Waits at most 500 rounds of up to 20 ms of events each, about 10 s, and returns quietly if
    // the condition never holds; callers carry on either way.
    for (int round = 0; round < 500 && !condition(); ++round)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

void shootDownloadDialog(ScreenScene &scene, QWidget *parent)
{
    // The service takes the fake server's base URL as the host it downloads models from.
    fakes::FakeHttpServer hub;
    LocalTranscriptionService service(nullptr, hub.baseUrl());
    const QString repository = QStringLiteral("/ggerganov/whisper.cpp/resolve/main/");
    // Starts the dialog detached, inside a coroutine that only awaits its result. It then settles
    // and looks the dialog up among the parent window's children, giving null when none opened.
    const auto open = [&](const QString &key) {
        platform::startDetached(
            [](QCoro::Task<bool> task) -> QCoro::Task<> { co_await task; }(
                DownloadProgressDialog::show(parent, service, *findLocalModel(key), key, scene.clock())),
            QStringLiteral("Screens download"));
        settle();
        return parent->window()->findChild<DownloadProgressDialog *>();
    };

    // 512 KiB is sent in 16 KiB chunks every 60 ms: 32 chunks over about two seconds, slow enough
    // to catch the dialog partway.
    fakes::ScriptedResponse slow = fakes::ScriptedResponse::text(200, QByteArray(512 * 1024, 'm'));
    slow.chunkSize = 16 * 1024;
    slow.chunkDelay = 60ms;
    hub.on("GET", repository + QStringLiteral("ggml-large-v3-turbo-q8_0.bin"), slow);
    DownloadProgressDialog *dialog = open(QStringLiteral("pro-light"));
    if (!dialog)
        return scene.fail("the download dialog did not open");
    // Waits for progress above 5 %, advances the scene clock by 6 s, then waits for 5 % more
    // before the shot.
    waitUntil([&] { return dialog->state().progress() > 0.05; });
    scene.clock().advance(6s);
    const double seen = dialog->state().progress();
    waitUntil([&] { return dialog->state().progress() > seen + 0.05; });
    scene.save(dialog, QStringLiteral("download-dialog-progress"));
    // The dialog is cancelled and waited on until closed. The settle then deletes it, so the next
    // lookup does not find it again.
    dialog->state().cancel();
    waitUntil([&] { return dialog->state().isClosed(); });
    settle();

    // A 404 for the next model's file drives the dialog into its error state.
    hub.on("GET", repository + QStringLiteral("ggml-large-v3.bin"), fakes::ScriptedResponse::text(404, "no such file"));
    dialog = open(QStringLiteral("ultra"));
    waitUntil([&] { return dialog->state().hasError(); });
    scene.save(dialog, QStringLiteral("download-dialog-error"));
    // The error dialog is ended with false before the next dialog opens.
    dialog->state().complete(false);
    settle();

    // No route is set for this model; its file is placed first so the dialog reaches completed.
    placeModelFile(QStringLiteral("pro"));
    dialog = open(QStringLiteral("pro"));
    waitUntil([&] { return dialog->state().isCompleted(); });
    scene.save(dialog, QStringLiteral("download-dialog-done"));
    // After the done shot the scene clock runs 1100 ms in 50 ms steps before returning.
    scene.advance(1100ms);
    settle();
}

}

void shootProviders(ScreenScene &scene)
{
    storeExampleProviders();
    // The standard model's file is placed before the page loads, so its row shows it as
    // downloaded.
    placeModelFile(QStringLiteral("standard"));
    fakes::FakeHttpServer service;
    // All three base URLs are paths on the fake server, so no provider request leaves the test.
    setProviderBaseUrls({service.baseUrl() + QStringLiteral("/openai/v1"), service.baseUrl() + QStringLiteral("/mistral/v1"),
                         service.baseUrl() + QStringLiteral("/deepgram/v1")});

    // openSettings runs detached, and 500 ms of scene clock lets it finish before the settings
    // page is looked up.
    platform::startDetached(scene.screen()->state().openSettings(), QStringLiteral("Screens providers"));
    scene.advance(500ms);
    auto *settings = scene.window()->findChild<SettingsPage *>();
    if (!settings)
        return scene.fail("the settings view did not open");
    // Index 2 in the settings rail is the providers page.
    settings->state().select(2);
    auto *page = settings->findChild<ProvidersPage *>();
    if (!page)
        return scene.fail("no providers page");
    // The page gets the scene clock before its providers load.
    page->setClock(scene.clock());
    settle();
    // The stored providers load first; then the local models and the first example provider are
    // toggled open for the shot.
    runTask(page->state().loadProviders());
    page->state().toggleLocalModels();
    page->state().toggleProvider(QStringLiteral("1767225600000"));
    settle();
    scene.shoot(QStringLiteral("providers-page"));

    // Called with no arguments, the editor opens for a new provider.
    page->navigateToEditProvider();
    settle();
    auto *editor = settings->findChild<EditProviderPage *>();
    if (!editor)
        return scene.fail("the provider editor did not open");
    scene.shoot(QStringLiteral("provider-editor-new"));

    EditProviderPageState &state = editor->state();
    // The type and opt-out set here give the refused connection test the next shot is named after.
    state.setType(ProviderType::deepgram);
    state.setMipOptOut(true);
    runTask(state.testConnection());
    settle();
    scene.shoot(QStringLiteral("provider-editor-deepgram-refused"));

    state.setType(ProviderType::custom);
    state.setName(QStringLiteral("Team Whisper"));
    state.setEndpoint(service.baseUrl() + QStringLiteral("/openai/v1"));
    state.setApiKey(QStringLiteral("sk-screens-example"));
    state.setModelName(QStringLiteral("Whisper Large"));
    state.setModelId(QStringLiteral("whisper-large-v3"));
    // A 200 reply with empty text, delayed ten minutes, keeps the test pending so the editor can
    // be shot while testing.
    fakes::ScriptedResponse silent = fakes::ScriptedResponse::json(200, R"({"text":""})");
    silent.delay = 10min;
    service.on("POST", transcriptions, silent);
    platform::startDetached(state.testConnection(), QStringLiteral("Screens test"));
    // The test has started once its request reaches the fake server.
    waitUntil([&] { return !service.requests().isEmpty(); });
    settle();
    scene.shoot(QStringLiteral("provider-editor-testing"));

    // Advancing the scene clock by the test's time limit at once ends the still pending test, for
    // the error shot.
    scene.clock().advance(ConnectionTestState::timeLimit);
    settle();
    scene.shoot(QStringLiteral("provider-editor-error"));

    // The same reply without delay lets this test finish; the wait is on the state's isTesting.
    service.on("POST", transcriptions, fakes::ScriptedResponse::json(200, R"({"text":""})"));
    platform::startDetached(state.testConnection(), QStringLiteral("Screens test"));
    waitUntil([&] { return !state.test().isTesting(); });
    settle();
    scene.shoot(QStringLiteral("provider-editor-saved"));
    // Saving runs detached. The waits are for the navigator's stack to empty and for the providers
    // list to finish reloading.
    platform::startDetached(state.saveProvider(), QStringLiteral("Screens save"));
    waitUntil([&] { return !settings->navigator().canPop(); });
    waitUntil([&] { return !page->state().isLoading(); });
    page->state().toggleLocalModels();
    page->state().toggleProvider(QStringLiteral("1767225600000"));
    // The saved provider is toggled by an id made from the scene clock's current time in
    // milliseconds.
    page->state().toggleProvider(QString::number(scene.clock().now().toMSecsSinceEpoch()));
    settle();
    scene.shoot(QStringLiteral("providers-page-after-save"));

    // The first listed provider's last model opens in the model editor; the [1] below needs at
    // least two listed providers.
    const ProviderWithModels &item = page->state().providersWithModels().first();
    page->navigateToEditModel(item.provider, item.models.last());
    settle();
    scene.shoot(QStringLiteral("model-editor"));
    settings->navigator().pop();
    settle();
    const ProviderWithModels &custom = page->state().providersWithModels()[1];
    page->navigateToAddModel(custom.provider);
    settle();
    scene.shoot(QStringLiteral("model-editor-new"));
    settings->navigator().pop();
    settle();

    shootDownloadDialog(scene, page);
    // The default base URLs and the home page are restored for the areas that run after this one.
    setProviderBaseUrls(ProviderBaseUrls::buildDefaults());
    settings->state().select(0);
    settle();
}
