#pragma once

#include <QCoro/QCoroTask>
#include <QString>

struct Version;

// Brings data stored by older versions up to date: runs, once, every migration
// whose target lies after the last migrated version and at or before the
// running one, and remembers the running version when all of them completed.
class MigrationManager
{
public:
    // True when nothing was due or every due migration completed; never fails.
    static QCoro::Task<bool> runMigrations();
    // The same for a given running version.
    static QCoro::Task<bool> runMigrations(QString currentVersion);

    // The stored "onboarding_completed"; false when absent or unreadable.
    static QCoro::Task<bool> isOnboardingCompleted();

private:
    static QCoro::Task<bool> executeMigrations(QString fromVersion, QString currentVersion);
    static bool shouldRunMigration(const Version &from, const Version &current, const Version &target);
};
