#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// What the recording window does after a successful transcription, stored by
// name in "recording_window_close_behavior".
enum class RecordingWindowCloseBehavior {
    // Hide when the focused element of the front application accepts text.
    autoDetect,
    alwaysClose,
    alwaysOpen,
};

QString closeBehaviorName(RecordingWindowCloseBehavior behavior);
// Any other name, and no name, gives autoDetect.
RecordingWindowCloseBehavior closeBehaviorFromName(const QString &name);
// The stored behaviour; a failure to read is logged and gives autoDetect.
QCoro::Task<RecordingWindowCloseBehavior> loadCloseBehavior();
