/*
 * Deletes leftover WAV recordings from the recordings folder, counting deletions and failures for
 * the log. Any exception is caught and logged, so the migration always completes.
 */
#include "app/startup/migrations/migration_v040.h"

#include "platform/exception.h"
#include "platform/folders.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>

using platform::debugLog;

QCoro::Task<> MigrationV040::migrate()
{
    debugLog(QStringLiteral("Running migration to 0.4.0"));
    debugLog(QStringLiteral("Cleaning up accumulated temp audio files..."));
    try {
        // Cleaning must not create the folder it cleans; without one there is nothing to clean.
        const std::optional<QString> path = platform::folders::existingRecordings();
        int deleted = 0;
        int errors = 0;
        // A missing folder gives an empty list, so the loop does nothing. Hidden and system files
        // are listed too, so a hidden WAV is not skipped, and subfolders are not entered.
        const QFileInfoList entries =
            path ? QDir(*path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                 : QFileInfoList();
        for (const QFileInfo &entry : entries) {
            const QString path = entry.filePath();
            // The suffix match is case-sensitive, so a file ending in ".WAV" is kept.
            if (!entry.isFile() || !path.endsWith(QStringLiteral(".wav")))
                continue;
            QFile file(path);
            // A failed removal is counted and logged, and the loop goes on to the next file.
            if (file.remove()) {
                ++deleted;
                debugLog(QStringLiteral("Deleted: ") + path);
            } else {
                ++errors;
                debugLog(QStringLiteral("Failed to delete: ") + path + QStringLiteral(" - ") + file.errorString());
            }
        }
        debugLog(QStringLiteral("Cleanup complete: %1 files deleted, %2 errors").arg(deleted).arg(errors));
    } catch (...) {
        debugLog(QStringLiteral("Error during temp files cleanup: ") + currentExceptionText(std::current_exception()));
    }
    debugLog(QStringLiteral("Migration to 0.4.0 completed"));
    co_return;
}
