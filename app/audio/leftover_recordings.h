#pragma once

#include <QString>
#include <optional>

// Recordings an earlier run left in the recordings folder because it ended
// during a recording or its transcription (killed, crashed).
namespace leftover_recordings {

// Keeps the newest recording that holds samples and deletes every other
// recording and every 16-bit copy; answers the path of the one kept. Run before
// this run records anything.
std::optional<QString> keepNewest(const QString &folder);

}
