#pragma once

#include <QString>
#include <optional>

namespace platform::folders {

// The per-user folder for the app's own files (models among them); created on demand.
QString applicationSupport();

// The private per-user folder for run-time files (sockets, recordings):
// $XDG_RUNTIME_DIR/murmelo, else a 0700 folder of ours under the temp location;
// checked as `recordings` is.
QString privateRuntime();

// The private per-user folder that holds recordings: $XDG_RUNTIME_DIR/murmelo/recordings,
// else a 0700 folder of ours under the temp location. Created with mode 0700; a
// folder owned by someone else, reached through a link, or open to others is
// refused with an Exception, never used.
QString recordings();
// The recordings folder when it exists and passes the same checks; nothing is
// created. For code that only cleans it.
std::optional<QString> existingRecordings();

}
