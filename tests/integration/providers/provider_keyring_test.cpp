/*
 * Stores a provider's API key through ProviderKeyStorage and checks it against the process-wide
 * secret store, which here is the test session's Secret Service. Each test clears the storage's
 * cache on both sides so no value carries over in memory between tests.
 */
#include "app/transcription/providers/provider_key_storage.h"
#include "platform/secret_store.h"
#include "support/coro.h"

#include <QDateTime>
#include <gtest/gtest.h>

// API keys go through the real Secret Service of the test session.
class ProviderKeyringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SecretStore::setInstance(nullptr);
        ProviderKeyStorage::clearCache();
    }
    void TearDown() override
    {
        // Deleting in TearDown keeps the keyring free of this run's item even when an assertion
        // stopped the test early.
        runTask(ProviderKeyStorage::deleteApiKey(providerId));
        ProviderKeyStorage::clearCache();
    }

    // The current time in milliseconds gives every run its own provider id, and with it its own
    // item name, so runs never share an item.
    const QString providerId = QString::number(QDateTime::currentMSecsSinceEpoch());
};

TEST_F(ProviderKeyringTest, KeysLiveInTheKeyringUnderTheirItemName)
{
    const QString key = QStringLiteral("sk-integration-ü-") + providerId;
    runTask(ProviderKeyStorage::setApiKey(providerId, key));

    // A fresh cache has to go to the keyring for it.
    ProviderKeyStorage::clearCache();
    EXPECT_EQ(runTask(ProviderKeyStorage::getApiKey(providerId)), key);
    EXPECT_EQ(runTask(platform::SecretStore::instance().read("provider_api_key_" + providerId)), key);

    runTask(ProviderKeyStorage::deleteApiKey(providerId));
    // Reading straight from the secret store, not the cached storage, proves the delete reached
    // the keyring.
    EXPECT_EQ(runTask(platform::SecretStore::instance().read("provider_api_key_" + providerId)), std::nullopt);
    ProviderKeyStorage::clearCache();
    EXPECT_EQ(runTask(ProviderKeyStorage::getApiKey(providerId)), std::nullopt);
}
