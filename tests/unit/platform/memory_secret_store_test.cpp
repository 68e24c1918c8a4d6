/*
 * Checks the in-memory secret store: a missing key reads as nullopt, and while it is locked both
 * read and write throw SecretStoreUnavailableException until it is unlocked.
 */
#include "platform/secret_store.h"
#include "support/coro.h"

#include <gtest/gtest.h>

using platform::MemorySecretStore;

TEST(MemorySecretStore, ReadAllLeavesTheItemsInPlaceAndLockingFailsTyped)
{
    MemorySecretStore store;
    runTask(store.write("a", "1"));
    runTask(store.write("b", "2"));
    EXPECT_EQ(runTask(store.readAll()).size(), 2);
    // A second readAll still finds both items, so reading does not take them out of the store.
    EXPECT_EQ(runTask(store.readAll()).size(), 2);
    EXPECT_EQ(runTask(store.read("a")), QString("1"));
    EXPECT_EQ(runTask(store.read("missing")), std::nullopt);

    store.setLocked(true);
    EXPECT_THROW(runTask(store.read("a")), platform::SecretStoreUnavailableException);
    EXPECT_THROW(runTask(store.write("c", "3")), platform::SecretStoreUnavailableException);
    store.setLocked(false);
    runTask(store.removeAll());
    EXPECT_TRUE(runTask(store.readAll()).isEmpty());
}
