/*
 * Runs the MigrationV112 rewrite of the secret store against the real keyring and checks that
 * every item keeps its value, both in the store it ran on and in a freshly opened one.
 */
#include "app/startup/migrations/migration_v112.h"
#include "platform/linux/keychain_secret_store.h"
#include "support/coro.h"

#include <QUuid>
#include <gtest/gtest.h>

// The secret-store rewrite against the real keyring: every item is still there,
// with its value, afterwards.
TEST(KeychainMigration, RewriteKeepsEveryItem)
{
    // A fresh service name per run keeps these items apart from any others in the keyring.
    const QString service = QStringLiteral("Murmelo-migration-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto store = std::make_unique<platform::KeychainSecretStore>(service);
    // The raw pointer stays valid only while the global instance owns the store.
    platform::KeychainSecretStore *keyring = store.get();
    platform::SecretStore::setInstance(std::move(store));

    const QMap<QString, QString> items{
        {"murmelo_access_token", "access-value"},
        {"murmelo_refresh_token", "refresh-value"},
        {"provider_api_key_p1", "key-value"},
    };
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        runTask(keyring->write(it.key(), it.value()));

    runTask(MigrationV112::migrate());

    EXPECT_EQ(runTask(keyring->readAll()), items);
    // A second store on the same service reads back from the keyring itself, not from anything the
    // first one holds.
    platform::KeychainSecretStore reopened(service);
    EXPECT_EQ(runTask(reopened.readAll()), items);

    // Items are removed through the pointer while the global instance still owns the store, and
    // only then is the instance cleared.
    runTask(keyring->removeAll());
    platform::SecretStore::setInstance(nullptr);
}
