/*
 * Tests ProviderStorage, which keeps providers and models as two JSON arrays stored as strings
 * under the preference keys "custom_providers" and "provider_models". Each test starts from its
 * own temporary preferences, and helpers read and write those raw strings so the exact stored text
 * can be checked beside what the storage API returns. Covered are save order, updates that touch
 * only the first match, deletes that cascade to a provider's models, values that do not decode,
 * records that cannot be read but must survive later writes, and timestamps filled in at write
 * time.
 */
#include "app/transcription/providers/provider_storage.h"
#include "platform/preferences.h"
#include "support/coro.h"
#include "support/temp_preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using platform::Preferences;

namespace {

class ProviderStorageTest : public ::testing::Test
{
protected:
    // Fixed timestamps make two calls with the same arguments equal and give them identical JSON,
    // which the tests use to build the expected stored text.
    static Provider provider(const QString &id, ProviderType type = ProviderType::openai)
    {
        Provider p;
        p.id = id;
        p.name = "Provider " + id;
        p.type = type;
        p.createdAt = ProviderTimestamp::parse("2025-01-02T03:04:05.006");
        p.updatedAt = p.createdAt;
        return p;
    }
    static ProviderModel model(const QString &id, const QString &providerId)
    {
        ProviderModel m;
        m.id = id;
        m.providerId = providerId;
        m.name = "Model " + id;
        m.modelId = "whisper-1";
        m.createdAt = ProviderTimestamp::parse("2025-01-02T03:04:05.006");
        return m;
    }
    // nullopt means the key was never written.
    static std::optional<QString> stored(const QString &key) { return runTask(Preferences::instance().getString(key)); }
    static void store(const QString &key, const QString &value)
    {
        runTask(Preferences::instance().setString(key, value));
    }
    static QStringList ids(const QList<Provider> &providers)
    {
        QStringList result;
        for (const Provider &p : providers)
            result.append(p.id);
        return result;
    }
    static QStringList ids(const QList<ProviderModel> &models)
    {
        QStringList result;
        for (const ProviderModel &m : models)
            result.append(m.id);
        return result;
    }

    // Each test gets its own preferences, so every test starts with neither key present.
    testsupport::TempPreferences m_preferences;
};

}

TEST_F(ProviderStorageTest, EmptyStoreReadsAsEmptyLists)
{
    EXPECT_TRUE(runTask(ProviderStorage::getProviders()).isEmpty());
    EXPECT_TRUE(runTask(ProviderStorage::getModels()).isEmpty());
    EXPECT_TRUE(runTask(ProviderStorage::getProvidersWithModels()).isEmpty());
    EXPECT_FALSE(runTask(ProviderStorage::getProviderById("1")).has_value());
    // Reading from an empty store does not create the key.
    EXPECT_FALSE(stored("custom_providers").has_value());
}

TEST_F(ProviderStorageTest, SavesInOrderAndWritesTheWholeListAsOneArray)
{
    runTask(ProviderStorage::saveProvider(provider("1")));
    runTask(ProviderStorage::saveProvider(provider("2", ProviderType::mistral)));
    EXPECT_EQ(ids(runTask(ProviderStorage::getProviders())), (QStringList{"1", "2"}));
    // The stored value is the providers' compact JSON joined by commas inside one array, in save
    // order.
    EXPECT_EQ(*stored("custom_providers"), QString::fromUtf8("[" + provider("1").toJson() + "," +
                                                             provider("2", ProviderType::mistral).toJson() + "]"));
    EXPECT_EQ(runTask(ProviderStorage::getProviderById("2"))->type, ProviderType::mistral);

    runTask(ProviderStorage::saveModel(model("1_a", "1")));
    runTask(ProviderStorage::saveModel(model("2_a", "2")));
    runTask(ProviderStorage::saveModel(model("1_b", "1")));
    // Models filtered by provider keep the order in which they were saved.
    EXPECT_EQ(ids(runTask(ProviderStorage::getModelsByProviderId("1"))), (QStringList{"1_a", "1_b"}));
    EXPECT_EQ(runTask(ProviderStorage::getModelById("2_a"))->providerId, "2");
    EXPECT_FALSE(runTask(ProviderStorage::getModelById("9")).has_value());
}

TEST_F(ProviderStorageTest, UpdatesTheFirstMatchAndWritesNothingWithoutOne)
{
    // Saving the same id twice keeps both entries; the update below changes only the first one.
    runTask(ProviderStorage::saveProvider(provider("1")));
    runTask(ProviderStorage::saveProvider(provider("1")));
    Provider renamed = provider("1");
    renamed.name = "Renamed";
    runTask(ProviderStorage::updateProvider(renamed));
    const QList<Provider> providers = runTask(ProviderStorage::getProviders());
    EXPECT_EQ(providers[0].name, "Renamed");
    EXPECT_EQ(providers[1].name, "Provider 1");

    const QString before = *stored("custom_providers");
    // An update with an unknown id leaves the stored text byte for byte as it was.
    runTask(ProviderStorage::updateProvider(provider("missing")));
    EXPECT_EQ(*stored("custom_providers"), before);

    runTask(ProviderStorage::saveModel(model("m", "1")));
    ProviderModel changed = model("m", "1");
    changed.modelId = "gpt-4o-transcribe";
    runTask(ProviderStorage::updateModel(changed));
    EXPECT_EQ(runTask(ProviderStorage::getModelById("m"))->modelId, "gpt-4o-transcribe");
    const QString modelsBefore = *stored("provider_models");
    runTask(ProviderStorage::updateModel(model("none", "1")));
    EXPECT_EQ(*stored("provider_models"), modelsBefore);
}

TEST_F(ProviderStorageTest, DeletingAProviderRemovesItsModelsAndLeavesOthers)
{
    runTask(ProviderStorage::saveProvider(provider("1")));
    runTask(ProviderStorage::saveProvider(provider("2")));
    runTask(ProviderStorage::saveModel(model("1_a", "1")));
    runTask(ProviderStorage::saveModel(model("2_a", "2")));
    // This model points at a provider that does not exist, so the grouped view places it under no
    // provider.
    runTask(ProviderStorage::saveModel(model("orphan", "gone")));

    const QList<ProviderWithModels> grouped = runTask(ProviderStorage::getProvidersWithModels());
    ASSERT_EQ(grouped.size(), 2);
    EXPECT_EQ(ids(grouped[0].models), QStringList{"1_a"});
    EXPECT_EQ(ids(grouped[1].models), QStringList{"2_a"});

    const QString lastProviders = *stored("custom_providers");
    const QString lastModels = *stored("provider_models");
    // Deleting provider "1" also removes its model "1_a" and rewrites both keys, while the orphan
    // model stays.
    runTask(ProviderStorage::deleteProvider("1"));
    EXPECT_EQ(ids(runTask(ProviderStorage::getProviders())), QStringList{"2"});
    EXPECT_EQ(ids(runTask(ProviderStorage::getModels())), (QStringList{"2_a", "orphan"}));
    EXPECT_NE(*stored("provider_models"), lastModels);
    EXPECT_NE(*stored("custom_providers"), lastProviders);

    runTask(ProviderStorage::deleteModel("orphan"));
    EXPECT_EQ(ids(runTask(ProviderStorage::getModels())), QStringList{"2_a"});
    runTask(ProviderStorage::deleteProvider("2"));
    // Empty lists are stored as "[]" rather than removing the keys.
    EXPECT_EQ(*stored("custom_providers"), "[]");
    EXPECT_EQ(*stored("provider_models"), "[]");
}

TEST_F(ProviderStorageTest, UndecodableValuesReadAsEmpty)
{
    // Text that is not JSON, JSON that is not an array, an array of non-objects and an object
    // lacking required fields all read as empty lists.
    for (const char *value : {"not json", "{}", "[1]", R"([{"id":"1"}])"}) {
        store("custom_providers", value);
        store("provider_models", value);
        EXPECT_TRUE(runTask(ProviderStorage::getProviders()).isEmpty()) << value;
        EXPECT_TRUE(runTask(ProviderStorage::getModels()).isEmpty()) << value;
    }
}

TEST_F(ProviderStorageTest, AnUnreadableRecordIsHiddenButKeptByLaterWrites)
{
    // "whisper" is not a known type, so this record fails to parse and is left out of
    // getProviders.
    QJsonObject unknown = QJsonDocument::fromJson(provider("old").toJson()).object();
    unknown.insert("type", "whisper");
    const QString unknownText = QString::fromUtf8(QJsonDocument(unknown).toJson(QJsonDocument::Compact));
    store("custom_providers", "[" + unknownText + "]");
    EXPECT_TRUE(runTask(ProviderStorage::getProviders()).isEmpty());

    runTask(ProviderStorage::saveProvider(provider("new")));
    EXPECT_EQ(ids(runTask(ProviderStorage::getProviders())), QStringList{"new"});
    // The unreadable record is written back first and unchanged, with the new one appended after
    // it.
    const QJsonArray written = QJsonDocument::fromJson(stored("custom_providers")->toUtf8()).array();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0].toObject(), unknown);

    // Deleting by id still reaches the unreadable record.
    runTask(ProviderStorage::deleteProvider("old"));
    // One entry, the new provider, remains after the delete.
    EXPECT_EQ(QJsonDocument::fromJson(stored("custom_providers")->toUtf8()).array().size(), 1);
}

TEST_F(ProviderStorageTest, RecordsWithUnsetTimestampsAreStoredReadablyWithTheTimeOfTheWrite)
{
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    Provider unset = provider("1");
    unset.createdAt = {};
    unset.updatedAt = {};
    // Provider "0" has set times and reads back exactly equal, so only unset times are filled in.
    runTask(ProviderStorage::saveProvider(provider("0")));
    runTask(ProviderStorage::saveProvider(unset));
    ProviderModel unsetModel = model("1_a", "1");
    unsetModel.createdAt = {};
    runTask(ProviderStorage::saveModel(unsetModel));

    const QList<ProviderWithModels> stored = runTask(ProviderStorage::getProvidersWithModels());
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].provider, provider("0"));
    EXPECT_EQ(stored[1].provider.id, "1");
    // Unset times are replaced with the time of the write, so they read back valid and no earlier
    // than the test start.
    EXPECT_GE(stored[1].provider.createdAt.dateTime(), before);
    EXPECT_TRUE(stored[1].provider.updatedAt.isValid());
    ASSERT_EQ(stored[1].models.size(), 1);
    EXPECT_GE(stored[1].models[0].createdAt.dateTime(), before);

    // An update with an unset time keeps the record readable too.
    Provider renamed = unset;
    renamed.name = "Renamed";
    runTask(ProviderStorage::updateProvider(renamed));
    unsetModel.name = "Renamed model";
    runTask(ProviderStorage::updateModel(unsetModel));
    EXPECT_EQ(runTask(ProviderStorage::getProviderById("1"))->name, "Renamed");
    EXPECT_EQ(runTask(ProviderStorage::getModelById("1_a"))->name, "Renamed model");
}
