/*
 * Brings stored data up to the running version by running version-tagged migration steps in table
 * order. runMigrations reads the last migrated version and the onboarding flag to choose a start:
 * a fresh install only records the current version, an install with onboarding done but no record
 * starts from 0.1.0, and any other starts from the recorded version. executeMigrations runs each
 * step whose target lies after the start and at or before the current version. The current version
 * is recorded only when every selected step succeeds, and errors are logged and returned as false.
 */
#include "app/startup/migrations/migration_manager.h"

#include "app/support/preference_keys.h"
#include "app/startup/migrations/migration_v020.h"
#include "app/startup/migrations/migration_v040.h"
#include "app/startup/migrations/migration_v112.h"
#include "app/startup/migrations/version.h"
#include "platform/device_info.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/preferences.h"

using platform::debugLog;

namespace {

// One step: the version text it migrates to and the coroutine that performs it.
struct Migration
{
    const char *target;
    QCoro::Task<> (*migrate)();
};

// In the order they run.
constexpr Migration migrations[] = {
    {"0.2.0", &MigrationV020::migrate},
    {"0.4.0", &MigrationV040::migrate},
    {"1.1.2", &MigrationV112::migrate},
};

const QString legacyVersion = QStringLiteral("0.1.0");
const QString separatorLine = QStringLiteral("========================");

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}

QCoro::Task<bool> MigrationManager::runMigrations()
{
    co_return co_await runMigrations(platform::device::appVersion());
}

QCoro::Task<bool> MigrationManager::runMigrations(QString currentVersion)
{
    try {
        platform::Preferences &prefs = platform::Preferences::instance();
        const std::optional<QString> last = co_await prefs.getString(prefkeys::lastMigrationVersion.key());
        const bool onboardingCompleted =
            (co_await prefs.getBool(prefkeys::onboardingCompleted.key())).value_or(prefkeys::onboardingCompleted.defaultValue);
        debugLog(QStringLiteral("=== Migration System ==="));
        debugLog(QStringLiteral("Current app version: ") + currentVersion);
        debugLog(QStringLiteral("Last migration version: ") + last.value_or(QStringLiteral("null")));
        debugLog(QStringLiteral("Onboarding completed: ") + boolText(onboardingCompleted));

        QString from;
        if (!last) {
            // No record and no finished onboarding is treated as a fresh install, so the current
            // version is recorded and no step runs.
            if (!onboardingCompleted) {
                debugLog(QStringLiteral("Fresh install - no migrations needed"));
                co_await prefs.setString(prefkeys::lastMigrationVersion.key(), currentVersion);
                debugLog(separatorLine);
                co_return true;
            }
            debugLog(QStringLiteral("Legacy user detected (v0.1.x) - migrating from ") + legacyVersion
                     + QStringLiteral(" to ") + currentVersion);
            from = legacyVersion;
        } else if (*last == currentVersion) {
            debugLog(QStringLiteral("Already on current version - no migrations needed"));
            debugLog(separatorLine);
            co_return true;
        } else {
            debugLog(QStringLiteral("Existing user - migrating from ") + *last + QStringLiteral(" to ") + currentVersion);
            // A recorded version newer than the running one selects no step, since no target can
            // be above the start and at or below the current version; the older current version is
            // then recorded.
            from = *last;
        }

        const bool succeeded = co_await executeMigrations(from, currentVersion);
        if (succeeded) {
            // Recorded only on success, so a failed run starts again from the same version next
            // time.
            co_await prefs.setString(prefkeys::lastMigrationVersion.key(), currentVersion);
            debugLog(QStringLiteral("Migrations completed successfully"));
        } else {
            debugLog(QStringLiteral("Migrations failed"));
        }
        debugLog(separatorLine);
        co_return succeeded;
    } catch (...) {
        debugLog(QStringLiteral("Error running migrations: ") + currentExceptionText(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<bool> MigrationManager::executeMigrations(QString fromVersion, QString currentVersion)
{
    try {
        // If parsing throws, the catch below turns it into a false result.
        const Version from = Version::parse(fromVersion);
        const Version current = Version::parse(currentVersion);
        debugLog(QStringLiteral("Checking migrations from ") + fromVersion + QStringLiteral(" to ") + currentVersion);
        for (const Migration &migration : migrations) {
            if (shouldRunMigration(from, current, Version::parse(QString::fromLatin1(migration.target))))
                co_await migration.migrate();
        }
        co_return true;
    } catch (...) {
        debugLog(QStringLiteral("Error executing migrations: ") + currentExceptionText(std::current_exception()));
        co_return false;
    }
}

bool MigrationManager::shouldRunMigration(const Version &from, const Version &current, const Version &target)
{
    // Example: from 0.4.0 to 1.1.2 runs only the 1.1.2 step, since 0.4.0 is not below itself; a
    // legacy start from 0.1.0 to 1.0.0 runs the 0.2.0 and 0.4.0 steps but not 1.1.2.
    return from.compareTo(target) < 0 && current.compareTo(target) >= 0;
}

QCoro::Task<bool> MigrationManager::isOnboardingCompleted()
{
    try {
        const std::optional<bool> completed =
            co_await platform::Preferences::instance().getBool(prefkeys::onboardingCompleted.key());
        // An absent flag reads as the key's default value.
        co_return completed.value_or(prefkeys::onboardingCompleted.defaultValue);
    } catch (...) {
        debugLog(QStringLiteral("Error checking onboarding status: ") + currentExceptionText(std::current_exception()));
        // A failed read is treated as onboarding not completed.
        co_return false;
    }
}
