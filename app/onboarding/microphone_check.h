#pragma once

#include <QCoro/QCoroTask>

// Opens the system's default capture device once and closes it again. On Linux
// there is no microphone permission to ask for: the microphone counts as
// available exactly when a capture device opens. Throws when it does not.
QCoro::Task<> openDefaultMicrophoneOnce();
