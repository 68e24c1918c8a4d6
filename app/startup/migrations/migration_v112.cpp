/*
 * Reads every secret-store item and writes each one back, so the store applies its current options
 * to it. A failure is logged and swallowed, so the migration always completes.
 */
#include "app/startup/migrations/migration_v112.h"

#include "platform/exception.h"
#include "platform/log.h"
#include "platform/secret_store.h"

using platform::debugLog;

QCoro::Task<> MigrationV112::migrate()
{
    debugLog(QStringLiteral("Running migration to 1.1.2"));
    debugLog(QStringLiteral("Migrating keychain items to first_unlock accessibility..."));
    try {
        platform::SecretStore &store = platform::SecretStore::instance();
        const QMap<QString, QString> items = co_await store.readAll();
        if (items.isEmpty()) {
            debugLog(QStringLiteral("No keychain items to migrate"));
        } else {
            // Never delete first: an item removed before its rewrite succeeded
            // would be lost for good if the rewrite then failed.
            for (auto it = items.cbegin(); it != items.cend(); ++it) {
                // Items are written one at a time in key order. If a write throws, the loop stops:
                // items already written keep the new options, and the rest keep their old copies.
                auto write = store.write(it.key(), it.value());
                co_await write;
            }
            debugLog(QStringLiteral("Keychain migration complete: %1 items migrated").arg(items.size()));
        }
    } catch (...) {
        debugLog(QStringLiteral("Keychain migration failed: ") + currentExceptionText(std::current_exception()));
    }
    debugLog(QStringLiteral("Migration to 1.1.2 completed"));
}
