#include "app/audio/temporary_recording_dir.h"

#include "platform/folders.h"

QCoro::Task<QString> getTemporaryRecordingDir()
{
    co_return platform::folders::recordings();
}
