/*
 * Checks how ActiveModeManager picks the active mode from the stored active-mode id and the stored
 * mode list. Each test gets a temporary preference store seeded with cloud modes "a" and "b". The
 * tests cover no stored id, a stored id, a deleted or unknown id, and an empty list where the
 * default mode takes over.
 */
#include "app/support/preference_keys.h"
#include "app/modes/active_mode_manager.h"
#include "app/modes/mode_storage.h"
#include "support/coro.h"
#include "support/temp_preferences.h"

#include <gtest/gtest.h>

namespace {

// Builds a cloud mode whose name is the upper-cased id, e.g. "a" gives "A", with no local model
// and no provider model id.
Mode cloudMode(const QString &id)
{
    return Mode{id, id.toUpper(), "cloud", "auto", "same", "", std::nullopt, std::nullopt};
}

class ActiveModeTest : public ::testing::Test
{
protected:
    // Seeds the list through reorderModes, so "a" is the first mode and is what every fallback
    // below resolves to.
    void SetUp() override { runTask(ModeStorage::reorderModes({cloudMode("a"), cloudMode("b")})); }
    // Reads the raw active-mode key straight from the store, so tests see what was actually
    // written rather than what the manager resolves.
    std::optional<QString> storedId() { return runTask(prefs.store().getString(prefkeys::activeModeId.key())); }

    testsupport::TempPreferences prefs;
};

}

TEST_F(ActiveModeTest, NoStoredIdMeansTheFirstModeAndEnsureStoresIt)
{
    EXPECT_EQ(runTask(ActiveModeManager::getActiveModeId()), std::nullopt);
    EXPECT_EQ(runTask(ActiveModeManager::getActiveMode()).id, "a");
    runTask(ActiveModeManager::ensureActiveMode());
    EXPECT_EQ(storedId(), QString("a"));
}

TEST_F(ActiveModeTest, StoredIdSelectsItsMode)
{
    runTask(ActiveModeManager::setActiveMode(cloudMode("b")));
    EXPECT_EQ(runTask(ActiveModeManager::getActiveModeId()), QString("b"));
    EXPECT_EQ(runTask(ActiveModeManager::getActiveMode()).id, "b");
    runTask(ActiveModeManager::ensureActiveMode());
    EXPECT_EQ(storedId(), QString("b"));
}

TEST_F(ActiveModeTest, DeletedActiveModeFallsBackToTheFirstWithoutRepairingTheId)
{
    runTask(ActiveModeManager::setActiveMode(cloudMode("b")));
    runTask(ModeStorage::deleteMode("b"));
    EXPECT_EQ(runTask(ActiveModeManager::getActiveMode()).id, "a");
    runTask(ActiveModeManager::ensureActiveMode());
    // The stale id "b" is still stored after ensureActiveMode, even though getActiveMode falls
    // back to "a".
    EXPECT_EQ(storedId(), QString("b"));
}

TEST_F(ActiveModeTest, SetActiveModeDoesNotRequireAStoredMode)
{
    runTask(ActiveModeManager::setActiveMode(cloudMode("ghost")));
    EXPECT_EQ(storedId(), QString("ghost"));
    EXPECT_EQ(runTask(ActiveModeManager::getActiveMode()).id, "a");
}

TEST_F(ActiveModeTest, EmptyStoreGetsTheDefaultModeAsActive)
{
    runTask(ModeStorage::reorderModes({}));
    runTask(ActiveModeManager::ensureActiveMode());
    EXPECT_EQ(storedId(), QString("default"));
    EXPECT_EQ(runTask(ActiveModeManager::getActiveMode()).id, "default");
}
