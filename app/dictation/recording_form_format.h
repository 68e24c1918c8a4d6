#pragma once

#include <QString>
#include <chrono>

// Whole minutes and the remaining seconds, each with at least two digits:
// 7 s is "00:07", 120 minutes "120:00".
QString formatDuration(std::chrono::seconds duration);

// Names longer than `maxUnits` UTF-16 units are cut to that many units (one
// fewer when the cut would split a surrogate pair) followed by "...".
QString shortenModeName(const QString &name, int maxUnits);

// How long a mode name may be in the open mode list and in the closed field.
inline constexpr int modeListNameLength = 23;
inline constexpr int modeFieldNameLength = 18;
