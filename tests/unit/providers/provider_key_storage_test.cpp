/*
 * Tests that ProviderKeyStorage keeps each provider's API key as its own secret-store item named
 * "provider_api_key_" plus the provider id, and that it caches both found keys and absent ones.
 * Every test installs a fresh CountingSecretStore as the platform secret store and clears the
 * storage's static cache before and after. Keys can be placed in the inner store directly,
 * bypassing the storage, and its read counter shows how often a lookup actually reaches the
 * keyring.
 */
#include "app/transcription/providers/provider_key_storage.h"
#include "counting_secret_store.h"
#include "support/coro.h"

#include <gtest/gtest.h>

namespace {

class ProviderKeyStorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The raw pointer is taken before the unique_ptr is moved into setInstance, so the test
        // can still inspect the store after handing it over; the static cache is cleared so no
        // value from an earlier test is answered from memory.
        auto store = std::make_unique<CountingSecretStore>();
        m_store = store.get();
        platform::SecretStore::setInstance(std::move(store));
        ProviderKeyStorage::clearCache();
    }
    void TearDown() override
    {
        ProviderKeyStorage::clearCache();
        platform::SecretStore::setInstance(nullptr);
    }

    // Non-owning pointer to the installed store, set in SetUp; it is only used while that store is
    // installed.
    CountingSecretStore *m_store = nullptr;
};

}

TEST_F(ProviderKeyStorageTest, StoresOneItemPerProviderUnderItsKey)
{
    // The id is used verbatim in the item name, whether long and numeric or a single digit.
    runTask(ProviderKeyStorage::setApiKey("1741339200123", "sk-one"));
    runTask(ProviderKeyStorage::setApiKey("2", "sk-two"));
    EXPECT_EQ(m_store->inner.items().value("provider_api_key_1741339200123"), "sk-one");
    EXPECT_EQ(m_store->inner.items().value("provider_api_key_2"), "sk-two");

    runTask(ProviderKeyStorage::deleteApiKey("2"));
    EXPECT_FALSE(m_store->inner.items().contains("provider_api_key_2"));
    // After a delete, a lookup yields nullopt rather than an empty string, and the other
    // provider's key is untouched.
    EXPECT_EQ(runTask(ProviderKeyStorage::getApiKey("2")), std::nullopt);
    EXPECT_EQ(runTask(ProviderKeyStorage::getApiKey("1741339200123")), QString("sk-one"));
}

TEST_F(ProviderKeyStorageTest, CachesAbsenceAndLaterWritesWithoutReadingAgain)
{
    // Only the first miss reaches the store; the second is answered from the cached absence, so
    // reads stays at 1.
    EXPECT_EQ(runTask(ProviderKeyStorage::getApiKey("7")), std::nullopt);
    EXPECT_EQ(runTask(ProviderKeyStorage::getApiKey("7")), std::nullopt);
    EXPECT_EQ(m_store->reads, 1);

    // A write through the storage also updates the cache, so the following lookup returns the new
    // key without another read.
    runTask(ProviderKeyStorage::setApiKey("7", "sk-seven"));
    EXPECT_EQ(runTask(ProviderKeyStorage::getApiKey("7")), QString("sk-seven"));
    EXPECT_EQ(m_store->reads, 1);

    // A key placed in the keyring behind the cache's back is not seen.
    runTask(m_store->inner.write("provider_api_key_8", "sk-eight"));
    EXPECT_EQ(runTask(ProviderKeyStorage::getApiKey("8")), QString("sk-eight"));
    // The lookup above cached "sk-eight", so this direct write to the inner store stays invisible
    // to the storage.
    runTask(m_store->inner.write("provider_api_key_8", "sk-changed"));
    EXPECT_EQ(runTask(ProviderKeyStorage::getApiKey("8")), QString("sk-eight"));
}

TEST_F(ProviderKeyStorageTest, LockedKeyringFailsWithoutCachingAndKeepsTheCacheOnFailedWrites)
{
    // While locked, both reading and writing throw instead of returning a value.
    m_store->inner.setLocked(true);
    EXPECT_THROW(runTask(ProviderKeyStorage::getApiKey("1")), platform::SecretStoreUnavailableException);
    EXPECT_THROW(runTask(ProviderKeyStorage::setApiKey("1", "sk-new")), platform::SecretStoreUnavailableException);

    m_store->inner.setLocked(false);
    runTask(m_store->inner.write("provider_api_key_1", "sk-stored"));
    // The failed read and the failed write left nothing behind in the cache.
    EXPECT_EQ(runTask(ProviderKeyStorage::getApiKey("1")), QString("sk-stored"));

    // Relocking shows the successful lookup above was cached; a delete that fails against the
    // locked keyring leaves that cached key in place.
    m_store->inner.setLocked(true);
    EXPECT_EQ(runTask(ProviderKeyStorage::getApiKey("1")),
              QString("sk-stored"));  // from the cache
    EXPECT_THROW(runTask(ProviderKeyStorage::deleteApiKey("1")), platform::SecretStoreUnavailableException);
    EXPECT_EQ(runTask(ProviderKeyStorage::getApiKey("1")), QString("sk-stored"));
}
