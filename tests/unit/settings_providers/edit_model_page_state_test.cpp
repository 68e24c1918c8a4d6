/*
 * Tests EditModelPageState with the server, clock and transcriptions route of EditorTest. A new
 * model needs a chosen model, a stored API key and a successful connection test before it can be
 * saved. Its id is formed from the provider id and the clock's milliseconds. An existing model
 * opens already tested, and editing clears that test. A modelId that none of a predefined
 * provider's suggestions match leaves nothing selected.
 */
#include "app/settings/providers/connection_test_state.h"
#include "app/settings/providers/edit_model_page_state.h"
#include "app/transcription/providers/provider_storage.h"
#include "editor_fixture.h"
#include "support/coro.h"

#include <QSignalSpy>

namespace {

Provider provider(ProviderType type)
{
    Provider p;
    p.id = "42";
    p.name = "Mine";
    p.type = type;
    // Only custom providers are given an endpoint here.
    if (type == ProviderType::custom)
        p.endpoint = "http://127.0.0.1:1/v1";
    p.createdAt = ProviderTimestamp::parse("2025-01-02T03:04:05.006");
    p.updatedAt = p.createdAt;
    return p;
}

class EditModelTest : public EditorTest
{
};

TEST_F(EditModelTest, ANewModelNeedsTheStoredKeyAndASuccessfulTest)
{
    // The fake server answers the transcription request with empty text, and the test counts that
    // as a success.
    server.on("POST", transcriptions, fakes::ScriptedResponse::json(200, R"({"text":""})"));
    EditModelPageState state(provider(ProviderType::openai), std::nullopt, clock);
    QSignalSpy closes(&state, &EditModelPageState::closeRequested);
    runTask(state.testConnection());
    // With no model chosen, the test stops at the selection check.
    EXPECT_EQ(state.errors().selected, "Please select a model");

    state.setPredefinedModel(getPredefinedModels(ProviderType::openai).last());
    runTask(state.testConnection());
    EXPECT_EQ(state.test().error(), "API key not configured for this provider");
    // A missing key is caught before any request reaches the server.
    EXPECT_TRUE(server.requests().isEmpty());

    runTask(ProviderKeyStorage::setApiKey("42", "stored-key"));
    runTask(state.testConnection());
    ASSERT_TRUE(state.test().succeeded());
    EXPECT_EQ(server.requests().last().header("Authorization"), "Bearer stored-key");
    runTask(state.saveModel());
    ASSERT_EQ(closes.count(), 1);
    const QList<ProviderModel> models = runTask(ProviderStorage::getModelsByProviderId("42"));
    ASSERT_EQ(models.size(), 1);
    // The id is "42_" followed by the fake clock's milliseconds at the time of the save.
    EXPECT_EQ(models[0].id, "42_" + QString::number(clock.now().toMSecsSinceEpoch()));
    EXPECT_EQ(models[0].modelId, getPredefinedModels(ProviderType::openai).last().modelId);
}

TEST_F(EditModelTest, AnExistingModelOpensTestedAndAnUnknownSuggestionMustBeChosenAgain)
{
    ProviderModel model;
    model.id = "42_1";
    model.providerId = "42";
    model.name = "Large";
    model.modelId = "whisper-large-v3";
    model.createdAt = ProviderTimestamp::parse("2025-01-02T03:04:05.006");
    runTask(ProviderStorage::saveModel(model));

    EditModelPageState custom(provider(ProviderType::custom), model, clock);
    // An existing model starts as tested and successful.
    EXPECT_TRUE(custom.test().succeeded());
    custom.setName("Larger");
    // Any edit clears the test result, yet the save below still goes through and closes the page.
    EXPECT_FALSE(custom.test().hasTested());
    QSignalSpy closes(&custom, &EditModelPageState::closeRequested);
    runTask(custom.saveModel());
    EXPECT_EQ(closes.count(), 1);
    const ProviderModel saved = *runTask(ProviderStorage::getModelById("42_1"));
    EXPECT_EQ(saved.name, "Larger");
    // createdAt is carried over from the stored model.
    EXPECT_EQ(saved.createdAt, model.createdAt);

    EditModelPageState suggested(provider(ProviderType::openai), model, clock);
    // "whisper-large-v3" matches no openai suggestion, so nothing is selected and the save is
    // refused.
    EXPECT_FALSE(suggested.fields().selected);
    runTask(suggested.saveModel());
    EXPECT_EQ(suggested.errors().selected, "Please select a model");
}

}
