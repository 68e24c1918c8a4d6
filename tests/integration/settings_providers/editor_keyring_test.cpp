/*
 * Checks against the test session's real keyring that a provider saved from the editor keeps its
 * API key only there, and that deleting the provider takes the key away too. The editor is filled
 * in, tested against a fake HTTP server that answers the transcription request, and saved. The
 * test then reads the key straight from the secret store and scans the stored preferences for it.
 * Finally it loads the providers page and deletes the one provider through confirming dialogs.
 */
#include "app/settings/providers/connection_test_state.h"
#include "app/settings/providers/edit_provider_page_state.h"
#include "app/settings/providers/providers_page_state.h"
#include "app/transcription/providers/provider_key_storage.h"
#include "app/transcription/providers/provider_storage.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_http_server.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "support/coro.h"
#include "support/temp_preferences.h"

#include <gtest/gtest.h>

// The provider editor and the providers page with the real Secret Service of
// the test session: the key is only ever there.
TEST(ProviderEditorKeyring, TheSavedKeyLivesOnlyInTheKeyringAndGoesWithItsProvider)
{
    // No injected store is set, so the editor, the page and the direct reads all use the same
    // default SecretStore instance.
    platform::SecretStore::setInstance(nullptr);
    // Starts without keys held in memory from earlier tests.
    ProviderKeyStorage::clearCache();
    testsupport::TempPreferences preferences;
    fakes::FakeHttpServer server;
    fakes::FakeClock clock(QDateTime::currentDateTimeUtc());
    server.on("POST", "/v1/audio/transcriptions", fakes::ScriptedResponse::json(200, R"({"text":""})"));
    // The key differs on each run, so a value left in the keyring by an earlier run cannot pass
    // the read below.
    const QString key = QStringLiteral("sk-keyring-") + QString::number(QDateTime::currentMSecsSinceEpoch());

    EditProviderPageState editor(std::nullopt, clock);
    editor.setType(ProviderType::custom);
    editor.setName("Keyring check");
    editor.setEndpoint(server.baseUrl() + "/v1");
    editor.setApiKey(key);
    editor.setModelName("Whisper");
    editor.setModelId("whisper-1");
    // The connection test must succeed before saving; on failure the editor's error text is
    // printed.
    runTask(editor.testConnection());
    ASSERT_TRUE(editor.test().succeeded()) << editor.test().error().value_or("").toStdString();
    runTask(editor.saveProvider());

    // The check expects the new provider's id to be the fake clock's current time in milliseconds;
    // that clock is never advanced here.
    const QString id = QString::number(clock.now().toMSecsSinceEpoch());
    // Drops keys cached by the save, so the read must find the value in the store itself.
    ProviderKeyStorage::clearCache();
    EXPECT_EQ(runTask(platform::SecretStore::instance().read("provider_api_key_" + id)), key);
    // Both preference entries must exist after the save, and neither may hold the key's text.
    for (const char *stored : {"custom_providers", "provider_models"}) {
        const std::optional<QString> text = runTask(platform::Preferences::instance().getString(stored));
        ASSERT_TRUE(text.has_value());
        EXPECT_FALSE(text->contains(key)) << stored;
    }

    ProvidersPageState page([] { return QStringLiteral("x86_64"); });
    runTask(page.loadProviders());
    ASSERT_EQ(page.providersWithModels().size(), 1);
    // The first callback fails the test if it is ever called; the second answers the confirmation
    // with yes, so the deletion goes ahead.
    ProvidersPageState::Dialogs dialogs{[](QStringList) -> QCoro::Task<> {
                                            ADD_FAILURE() << "refused";
                                            co_return;
                                        },
                                        []() -> QCoro::Task<bool> { co_return true; }};
    runTask(page.deleteProvider(page.providersWithModels().first().provider, dialogs));
    EXPECT_TRUE(page.providersWithModels().isEmpty());
    ProviderKeyStorage::clearCache();
    // After the delete, and with the cache cleared again, the keyring has no item for that id.
    EXPECT_EQ(runTask(platform::SecretStore::instance().read("provider_api_key_" + id)), std::nullopt);
}
