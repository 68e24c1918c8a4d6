/*
 * Coroutine wrappers: one answers the platform's recordings folder at once, and the other removes
 * a file and logs the outcome.
 */
#include "app/audio/temporary_recording_dir.h"

#include "platform/folders.h"
#include "platform/log.h"

#include <QFile>

QCoro::Task<QString> getTemporaryRecordingDir()
{
    co_return platform::folders::recordings();
}

QCoro::Task<> deleteTemporaryFile(QString path)
{
    QFile file(path);
    if (!file.exists() || file.remove())
        platform::debugLog(QStringLiteral("Deleted temp file: ") + path);
    else
        platform::debugLog(QStringLiteral("Failed to delete temp file: ") + path + QStringLiteral(" - ") + file.errorString());
    co_return;
}
