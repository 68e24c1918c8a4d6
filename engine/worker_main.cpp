#include "app/transcription/local/transcription_worker_entry_point.h"

#include <QCoreApplication>

// The on-device engine's worker process: serves the app's requests over its
// standard input and output until told to dispose or the app goes away.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    return transcriptionWorkerMain(QCoreApplication::arguments());
}
