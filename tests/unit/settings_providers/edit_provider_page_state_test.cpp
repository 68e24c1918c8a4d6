#include "app/settings/providers/connection_test_state.h"
#include "app/settings/providers/edit_provider_page_state.h"
#include "app/transcription/providers/provider_storage.h"
#include "editor_fixture.h"
#include "platform/detached.h"
#include "support/coro.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

namespace {

class EditProviderTest : public EditorTest
{
protected:
    // A new OpenAI provider with every field filled in.
    void fillNewProvider(EditProviderPageState &state)
    {
        state.setName("My OpenAI");
        state.setApiKey("sk-typed-key");
        state.setPredefinedModel(getPredefinedModels(ProviderType::openai).first());
    }
    QStringList notices(QSignalSpy &spy)
    {
        QStringList texts;
        for (const QList<QVariant> &call : spy)
            texts.append(call.at(0).toString());
        return texts;
    }
};

TEST_F(EditProviderTest, ValidationMessagesAppearOnlyWhenTestOrSaveIsPressed)
{
    EditProviderPageState state(std::nullopt, clock);
    EXPECT_FALSE(state.errors().any());
    runTask(state.testConnection());
    EXPECT_EQ(state.errors().name, "Please enter a provider name");
    EXPECT_EQ(state.errors().apiKey, "Please enter an API key");
    EXPECT_EQ(state.errors().model.selected, "Please select a model");
    EXPECT_FALSE(state.errors().endpoint);
    EXPECT_TRUE(server.requests().isEmpty());

    state.setType(ProviderType::custom);
    runTask(state.saveProvider());
    EXPECT_EQ(state.errors().endpoint, "Please enter an API endpoint");
    EXPECT_EQ(state.errors().model.name, "Please enter a model name");
    EXPECT_EQ(state.errors().model.modelId, "Please enter a model ID");
    EXPECT_FALSE(state.errors().model.selected);

    // Spaces count as filled in; only http and https addresses with a host pass.
    const struct
    {
        const char *endpoint;
        bool accepted;
    } endpoints[] = {{"https://api.example.com/v1", true}, {"http://127.0.0.1:8080", true},
                     {"api.example.com", false},          {"ftp://files.example.com", false},
                     {"file:///etc/passwd", false},        {"https://", false},
                     {"javascript:alert(1)", false},      {"  ", false}};
    for (const auto &c : endpoints) {
        state.setEndpoint(c.endpoint);
        runTask(state.testConnection());
        EXPECT_EQ(state.errors().endpoint.has_value(), !c.accepted) << c.endpoint;
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(EditProviderTest, ANewProviderIsStoredOnlyAfterASuccessfulTestWithItsFirstModelAndKey)
{
    server.onSequence("POST", transcriptions,
                      {fakes::ScriptedResponse::json(401, R"({"error":{"message":"Invalid key"}})"),
                       fakes::ScriptedResponse::json(200, R"({"text":""})")});
    EditProviderPageState state(std::nullopt, clock);
    QSignalSpy notice(&state, &EditProviderPageState::notice);
    QSignalSpy closes(&state, &EditProviderPageState::closeRequested);
    fillNewProvider(state);

    runTask(state.saveProvider());
    runTask(state.testConnection());
    EXPECT_FALSE(state.test().succeeded());
    EXPECT_EQ(state.test().error(), "Authentication failed: Invalid API key");
    runTask(state.saveProvider());
    EXPECT_EQ(notices(notice), (QStringList{"Please test connection before saving",
                                            "Connection test must succeed before saving"}));

    runTask(state.testConnection());
    ASSERT_TRUE(state.test().succeeded());
    EXPECT_EQ(notices(notice).last(), "Connection successful!");
    // The typed key is sent, not a stored one.
    EXPECT_EQ(server.requests().last().header("Authorization"), "Bearer sk-typed-key");

    // Any change asks for a new test, the opt-out box too.
    state.setMipOptOut(true);
    runTask(state.saveProvider());
    EXPECT_EQ(notices(notice).last(), "Please test connection before saving");
    runTask(state.testConnection());

    runTask(state.saveProvider());
    ASSERT_EQ(closes.count(), 1);
    const QString id = QString::number(clock.now().toMSecsSinceEpoch());
    EXPECT_EQ(closes.first().at(0).value<std::optional<QString>>(), id);
    const QList<ProviderWithModels> stored = runTask(ProviderStorage::getProvidersWithModels());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].provider.name, "My OpenAI");
    EXPECT_TRUE(stored[0].provider.mipOptOut);
    EXPECT_FALSE(stored[0].provider.endpoint);
    ASSERT_EQ(stored[0].models.size(), 1);
    EXPECT_EQ(stored[0].models[0].id, id + "_" + id);
    EXPECT_EQ(stored[0].models[0].modelId, getPredefinedModels(ProviderType::openai).first().modelId);
    ProviderKeyStorage::clearCache();
    EXPECT_EQ(runTask(ProviderKeyStorage::getApiKey(id)), "sk-typed-key");
}

TEST_F(EditProviderTest, ChangingTheTypeEmptiesTheFirstModelAndTheEndpointOnlyCountsForCustom)
{
    server.on("POST", transcriptions, fakes::ScriptedResponse::json(200, R"({"text":""})"));
    EditProviderPageState state(std::nullopt, clock);
    state.setName(QString(65, 'n'));
    EXPECT_EQ(state.nameText().size(), EditProviderPageState::maxNameLength);
    state.setApiKey("k");
    state.setType(ProviderType::custom);
    EXPECT_TRUE(state.showsEndpoint());
    state.setEndpoint("https://speech.example.com/v1");
    state.setModelName("Whisper");
    state.setModelId("whisper-1");
    state.setType(ProviderType::deepgram);
    state.setMipOptOut(true);
    EXPECT_FALSE(state.showsEndpoint());
    EXPECT_TRUE(state.firstModel().name.isEmpty());
    EXPECT_TRUE(state.firstModel().modelId.isEmpty());
    state.setType(std::nullopt);
    EXPECT_EQ(state.selectedType(), ProviderType::deepgram);
    state.setType(ProviderType::openai);
    state.setPredefinedModel(getPredefinedModels(ProviderType::openai).first());
    runTask(state.testConnection());
    ASSERT_TRUE(state.test().succeeded());

    // Two presses of Save store one provider.
    platform::startDetached(state.saveProvider(), "test: ");
    platform::startDetached(state.saveProvider(), "test: ");
    waitUntil([&] { return !runTask(ProviderStorage::getModels()).isEmpty(); });
    const QList<ProviderWithModels> stored = runTask(ProviderStorage::getProvidersWithModels());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_FALSE(stored[0].provider.endpoint);
    EXPECT_TRUE(stored[0].provider.mipOptOut);  // kept from the Deepgram choice
    EXPECT_EQ(stored[0].models.size(), 1);
}

TEST_F(EditProviderTest, FailedTestsShowTheirTextsAndATestThatNeverAnswersTimesOut)
{
    const struct
    {
        fakes::ScriptedResponse response;
        const char *expected;
    } cases[] = {
        {fakes::ScriptedResponse::json(404, R"({"error":{"message":"nope"}})"), "Endpoint not found: Check the API URL"},
        {fakes::ScriptedResponse::json(500, "{not json"), "500"},
        {fakes::ScriptedResponse::dropped(), "error"},
    };
    for (const auto &c : cases) {
        server.on("POST", transcriptions, c.response);
        EditProviderPageState state(std::nullopt, clock);
        fillNewProvider(state);
        runTask(state.testConnection());
        EXPECT_TRUE(state.test().hasTested());
        EXPECT_FALSE(state.test().succeeded());
        ASSERT_TRUE(state.test().error());
        EXPECT_TRUE(state.test().error()->contains(c.expected)) << state.test().error()->toStdString();
        EXPECT_FALSE(state.test().error()->contains("sk-typed-key"));
    }

    fakes::ScriptedResponse silent = fakes::ScriptedResponse::json(200, R"({"text":""})");
    silent.delay = 10min;
    server.on("POST", transcriptions, silent);
    EditProviderPageState state(std::nullopt, clock);
    fillNewProvider(state);
    platform::startDetached(state.testConnection(), "test: ");
    waitUntil([&] { return !server.requests().isEmpty() && server.requests().size() == 4; });
    EXPECT_TRUE(state.test().isTesting());
    clock.advance(ConnectionTestState::timeLimit - 1s);
    EXPECT_TRUE(state.test().isTesting());
    clock.advance(1s);
    waitUntil([&] { return !state.test().isTesting(); });
    EXPECT_FALSE(state.test().succeeded());
    EXPECT_EQ(state.test().error(), "Network error: The server did not answer in time");
}

TEST_F(EditProviderTest, AnEditorClosedMidTestStoresNothingAndOneClosedMidSaveStoresTheWholeRecord)
{
    fakes::ScriptedResponse slow = fakes::ScriptedResponse::json(200, R"({"text":""})");
    slow.delay = 200ms;
    server.on("POST", transcriptions, slow);
    auto *state = new EditProviderPageState(std::nullopt, clock);
    fillNewProvider(*state);
    platform::startDetached(state->testConnection(), "test: ");
    waitUntil([&] { return !server.requests().isEmpty(); });
    delete state;
    clock.advance(ConnectionTestState::timeLimit);
    QCoreApplication::processEvents();
    EXPECT_TRUE(runTask(ProviderStorage::getProviders()).isEmpty());

    server.on("POST", transcriptions, fakes::ScriptedResponse::json(200, R"({"text":""})"));
    state = new EditProviderPageState(std::nullopt, clock);
    state->setType(ProviderType::custom);
    state->setName("Local");
    state->setEndpoint(server.baseUrl() + "/openai/v1");
    state->setApiKey("k");
    state->setModelName("Whisper");
    state->setModelId("whisper-1");
    runTask(state->testConnection());
    ASSERT_TRUE(state->test().succeeded());
    platform::startDetached(state->saveProvider(), "test: ");
    delete state;
    waitUntil([&] { return !runTask(ProviderStorage::getModels()).isEmpty(); });
    const QList<ProviderWithModels> stored = runTask(ProviderStorage::getProvidersWithModels());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].provider.endpoint, server.baseUrl() + "/openai/v1");
    EXPECT_EQ(stored[0].models.size(), 1);
}

TEST_F(EditProviderTest, EditModeKeepsTheStoredKeyOffScreenKeepsTheTypeAndSavesWithoutATest)
{
    server.on("POST", "/deepgram/v1/listen", fakes::ScriptedResponse::json(200, R"({"results":{}})"));
    Provider provider;
    provider.id = "17";
    provider.name = "Old";
    provider.type = ProviderType::deepgram;
    provider.createdAt = ProviderTimestamp::parse("2025-01-02T03:04:05.006");
    provider.updatedAt = provider.createdAt;
    runTask(ProviderStorage::saveProvider(provider));
    runTask(ProviderKeyStorage::setApiKey("17", "dg-stored-key-0123456789"));

    EditProviderPageState state(provider, clock);
    runTask(state.load());
    EXPECT_EQ(state.apiKeyText(), "");
    EXPECT_EQ(state.storedKeyHint(), QString(8, QChar(0x2022)) + "6789");
    state.setType(ProviderType::openai);
    EXPECT_EQ(state.selectedType(), ProviderType::deepgram);

    // The empty field tests and keeps the stored key.
    runTask(state.testConnection());
    EXPECT_FALSE(state.errors().apiKey);
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(server.requests().last().header("Authorization"), "Token dg-stored-key-0123456789");
    QSignalSpy closes(&state, &EditProviderPageState::closeRequested);
    state.setName("Renamed");
    runTask(state.saveProvider());
    ASSERT_EQ(closes.count(), 1);
    EXPECT_FALSE(closes.first().at(0).value<std::optional<QString>>());
    const Provider saved = *runTask(ProviderStorage::getProviderById("17"));
    EXPECT_EQ(saved.name, "Renamed");
    EXPECT_EQ(saved.createdAt, provider.createdAt);
    ProviderKeyStorage::clearCache();
    EXPECT_EQ(runTask(ProviderKeyStorage::getApiKey("17")), "dg-stored-key-0123456789");

    // A typed key replaces it.
    EditProviderPageState again(saved, clock);
    runTask(again.load());
    again.setApiKey("dg-new");
    runTask(again.saveProvider());
    ProviderKeyStorage::clearCache();
    EXPECT_EQ(runTask(ProviderKeyStorage::getApiKey("17")), "dg-new");

    // Without a stored key the field must be filled in.
    runTask(ProviderKeyStorage::deleteApiKey("17"));
    EditProviderPageState keyless(saved, clock);
    runTask(keyless.load());
    EXPECT_EQ(keyless.storedKeyHint(), "");
    runTask(keyless.saveProvider());
    EXPECT_EQ(keyless.errors().apiKey, "Please enter an API key");
}

}
