/*
 * Checks how MigrationManager chooses which versioned migrations run, and checks each migration on
 * its own. Each fixture gets fresh preferences, a FailingSecretStore holding three fixed secrets
 * as the global store, and one wav file in the recordings folder. The effects of the 0.2.0, 0.4.0
 * and 1.1.2 steps can then be read off the hotkey preset, the wav file and the store's readAll
 * count. TearDown resets the global store and deletes the recordings folder.
 */
#include "app/support/preference_keys.h"
#include "app/startup/migrations/migration_manager.h"
#include "app/startup/migrations/migration_v020.h"
#include "app/startup/migrations/migration_v040.h"
#include "app/startup/migrations/migration_v112.h"
#include "failing_secret_store.h"
#include "platform/folders.h"
#include "support/coro.h"
#include "support/temp_preferences.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Three items, so a full rewrite takes three writes, and the store after any migration must still
// equal this map.
const QMap<QString, QString> secrets{
    {"murmelo_access_token", "a-token"},
    {"murmelo_refresh_token", "r-token"},
    {"provider_api_key_p1", "sk-1"},
};

void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF");
}

class MigrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // emplace builds a new TempPreferences and replaces any earlier one, so calling SetUp
        // again gives a case fresh storage.
        prefs.emplace();
        auto store = std::make_unique<FailingSecretStore>(secrets);
        // A raw pointer is kept for reading counters; it is valid only until the next setInstance
        // replaces the store.
        secretStore = store.get();
        platform::SecretStore::setInstance(std::move(store));
        recordings = QDir(platform::folders::recordings());
        touch(recordings.filePath("recording_1.wav"));
    }
    void TearDown() override
    {
        platform::SecretStore::setInstance(nullptr);
        recordings.removeRecursively();
    }

    std::optional<QString> storedString(const prefkeys::StringKey &key)
    {
        return runTask(prefs->store().getString(key.key()));
    }
    bool wavLeft() const { return recordings.exists("recording_1.wav"); }

    std::optional<testsupport::TempPreferences> prefs;
    FailingSecretStore *secretStore = nullptr;
    QDir recordings;
};

}

// A missing last version with onboarding true counts as a 0.1.x user, and all three steps run.
// Missing with no flag, or with false, is a fresh install and runs none. Otherwise only steps
// above the stored version and up to the running one run: 0.3.5 to 1.1.2 runs 0.4.0 and 1.1.2. A
// build suffix, downgrade or equal version runs nothing but records the running version. An
// unparsable version on either side returns false and keeps the old value.
TEST_F(MigrationTest, EachPathRunsExactlyTheDueMigrations)
{
    struct Case
    {
        const char *name;
        const char *last; // null: absent
        std::optional<bool> onboardingCompleted;
        const char *current;
        bool result;
        const char *storedAfter;
        bool runs020, runs040, runs112;
    } const cases[] = {
        {"fresh install", nullptr, std::nullopt, "1.2.0", true, "1.2.0", false, false, false},
        {"fresh install, onboarding false", nullptr, false, "1.2.0", true, "1.2.0", false, false, false},
        {"legacy 0.1.x user", nullptr, true, "1.2.0", true, "1.2.0", true, true, true},
        {"same version", "1.2.0", true, "1.2.0", true, "1.2.0", false, false, false},
        {"from 0.3.5", "0.3.5", true, "1.1.2", true, "1.1.2", false, true, true},
        {"from 0.1.5 to 0.2.0", "0.1.5", true, "0.2.0", true, "0.2.0", true, false, false},
        {"build suffix only", "1.1.2", true, "1.1.2+7", true, "1.1.2+7", false, false, false},
        {"downgrade", "1.2.0", true, "1.1.9", true, "1.1.9", false, false, false},
        {"unparsable stored version", "abc", true, "1.2.0", false, "abc", false, false, false},
        {"unparsable running version", "1.0.0", true, "1.2.0-beta", false, "1.0.0", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is rebuilt per case so that each case starts with one wav file, an untouched
        // store and empty preferences.
        TearDown();
        SetUp();
        if (c.last)
            runTask(prefs->store().setString(prefkeys::lastMigrationVersion.key(), c.last));
        if (c.onboardingCompleted)
            runTask(prefs->store().setBool(prefkeys::onboardingCompleted.key(), *c.onboardingCompleted));

        EXPECT_EQ(runTask(MigrationManager::runMigrations(c.current)), c.result);

        EXPECT_EQ(storedString(prefkeys::lastMigrationVersion), QString::fromLatin1(c.storedAfter));
        EXPECT_EQ(storedString(prefkeys::selectedHotkeyPreset),
                  c.runs020 ? std::optional<QString>("ctrlOption") : std::nullopt);
        EXPECT_EQ(wavLeft(), !c.runs040);
        // readAll shows whether the 1.1.2 step ran; either way the items must come out unchanged.
        EXPECT_EQ(secretStore->readAlls(), c.runs112 ? 1 : 0);
        EXPECT_EQ(secretStore->items(), secrets);
    }
}

TEST_F(MigrationTest, AFailedRunIsRetriedAtTheNextStart)
{
    runTask(prefs->store().setString(prefkeys::lastMigrationVersion.key(), "abc"));
    EXPECT_FALSE(runTask(MigrationManager::runMigrations("1.2.0")));
    EXPECT_FALSE(runTask(MigrationManager::runMigrations("1.2.0")));
    runTask(prefs->store().setString(prefkeys::lastMigrationVersion.key(), "0.3.0"));
    EXPECT_TRUE(runTask(MigrationManager::runMigrations("1.2.0")));
    EXPECT_EQ(storedString(prefkeys::lastMigrationVersion), QString("1.2.0"));
    EXPECT_FALSE(wavLeft());
}

// Any existing value under the preset key is left alone, even one of another type; the step fills
// the key only when it is absent.
TEST_F(MigrationTest, Migration020KeepsAnyStoredPreset)
{
    runTask(prefs->store().setString(prefkeys::selectedHotkeyPreset.key(), "altZ"));
    runTask(MigrationV020::migrate());
    EXPECT_EQ(storedString(prefkeys::selectedHotkeyPreset), QString("altZ"));

    // Even a value of another kind counts as the user's choice.
    runTask(prefs->store().setBool(prefkeys::selectedHotkeyPreset.key(), true));
    runTask(MigrationV020::migrate());
    EXPECT_EQ(runTask(prefs->store().getBool(prefkeys::selectedHotkeyPreset.key())), true);
}

// Only regular files directly in the folder whose names end in lower-case ".wav" are removed,
// including a bare ".wav". "upper.WAV", a directory named like a wav, and the file inside it all
// stay.
TEST_F(MigrationTest, Migration040DeletesOnlyWavFilesDirectlyInTheFolder)
{
    touch(recordings.filePath("recording_2_pcm16.wav"));
    touch(recordings.filePath(".wav"));
    touch(recordings.filePath("notes.txt"));
    touch(recordings.filePath("upper.WAV"));
    ASSERT_TRUE(recordings.mkpath("nested.wav"));
    touch(recordings.filePath("nested.wav/inner.wav"));

    runTask(MigrationV040::migrate());

    // Hidden is needed so the listing would show ".wav" if it had survived.
    QStringList left = recordings.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(left, (QStringList{"nested.wav", "notes.txt", "upper.WAV"}));
    EXPECT_TRUE(recordings.exists("nested.wav/inner.wav"));
}

// The migration must not create the folder just to find nothing in it.
TEST_F(MigrationTest, Migration040LeavesAMissingRecordingsFolderMissing)
{
    ASSERT_TRUE(recordings.removeRecursively());
    runTask(MigrationV040::migrate());
    EXPECT_FALSE(recordings.exists());
}

// Each item is written back once and nothing is removed, so the store holds the same map
// afterwards.
TEST_F(MigrationTest, Migration112RewritesEveryItemInPlace)
{
    runTask(MigrationV112::migrate());
    EXPECT_EQ(secretStore->writes(), secrets.size());
    EXPECT_EQ(secretStore->removes(), 0);
    EXPECT_EQ(secretStore->items(), secrets);
}

TEST_F(MigrationTest, Migration112FailingHalfWayLosesNoItem)
{
    // For each position of the failing write, no later write is tried and the map stays whole. The
    // failure also does not escape migrate.
    for (int failingWrite = 1; failingWrite <= secrets.size(); ++failingWrite) {
        SCOPED_TRACE(failingWrite);
        auto store = std::make_unique<FailingSecretStore>(secrets, failingWrite);
        FailingSecretStore *failing = store.get();
        // Replacing the global store destroys the previous one, so failing points at this
        // iteration's store.
        platform::SecretStore::setInstance(std::move(store));

        runTask(MigrationV112::migrate());

        EXPECT_EQ(failing->writes(), failingWrite);
        EXPECT_EQ(failing->items(), secrets);
    }
}

// A locked store and an empty store both let the migration finish; the empty one receives no
// writes.
TEST_F(MigrationTest, Migration112WithALockedOrEmptyStoreCompletes)
{
    auto locked = std::make_unique<platform::MemorySecretStore>();
    locked->setLocked(true);
    platform::SecretStore::setInstance(std::move(locked));
    EXPECT_NO_THROW(runTask(MigrationV112::migrate()));

    auto empty = std::make_unique<FailingSecretStore>(QMap<QString, QString>{});
    FailingSecretStore *store = empty.get();
    platform::SecretStore::setInstance(std::move(empty));
    runTask(MigrationV112::migrate());
    EXPECT_EQ(store->writes(), 0);
}

// Only a stored bool true counts: an absent key or the string "true" reads as false.
TEST_F(MigrationTest, OnboardingCompletedReadsFalseUnlessStoredTrue)
{
    EXPECT_FALSE(runTask(MigrationManager::isOnboardingCompleted()));
    runTask(prefs->store().setString(prefkeys::onboardingCompleted.key(), "true"));
    EXPECT_FALSE(runTask(MigrationManager::isOnboardingCompleted()));
    runTask(prefs->store().setBool(prefkeys::onboardingCompleted.key(), true));
    EXPECT_TRUE(runTask(MigrationManager::isOnboardingCompleted()));
}
