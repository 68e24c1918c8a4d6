#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The private folder for recordings, created again when it was removed.
QCoro::Task<QString> getTemporaryRecordingDir();
