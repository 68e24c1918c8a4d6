#pragma once

#include <QCoro/QCoroTask>

// The yes/no questions the recording window asks before it throws something
// away. Dismissing a dialog in any other way answers no.
class ConfirmDialogs
{
public:
    enum class Question {
        // Cancel the running model download and record?
        cancelDownload,
        // Leave a settings sub-page with unsaved changes and record?
        leaveSettingsSubPage,
        // Stop the recording without transcription?
        discardRecording,
    };

    virtual ~ConfirmDialogs() = default;
    virtual QCoro::Task<bool> confirm(Question question) = 0;
};
