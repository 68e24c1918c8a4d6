#pragma once

#include <QCoro/QCoroTask>

class QString;

// What the tray's commands ask of the recording window's controller.
class TrayCommands
{
public:
    virtual ~TrayCommands() = default;

    // Starts or stops a dictation like a short press of the hotkey.
    virtual QCoro::Task<> showRecordingWindow() = 0;
    virtual QCoro::Task<> openSettings() = 0;
    // After the back-end sign-out: the window turns to the login screen.
    virtual QCoro::Task<> onLogout() = 0;
    virtual QCoro::Task<> showLoginWindow() = 0;
    // Lets the recording form, when it is shown, reload its modes.
    virtual QCoro::Task<> refreshModes() = 0;
    // Tells the user that a command failed, with the failure's text.
    virtual void showFailure(const QString &text) = 0;
};
