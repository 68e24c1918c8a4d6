#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The private folder for recordings, created again when it was removed.
QCoro::Task<QString> getTemporaryRecordingDir();

// Deletes a recording or its 16-bit copy; a file already gone counts as
// deleted. Writes "Deleted temp file: <path>", or the failure, to the debug log.
QCoro::Task<> deleteTemporaryFile(QString path);
