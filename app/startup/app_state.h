#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// Process-wide state of one engine; the values that matter across windows live
// in the main window's engine. Touched on the UI thread only.
class AppState
{
public:
    // Minutes without a local load or transcription before the model is
    // unloaded; 0 or less means never.
    static int modelUnloadTimeoutMinutes;
    static bool isLoggedIn;
    static std::optional<QString> lastTranscription;
    static bool isLocalModelLoaded;

    // Reads "model_unload_timeout" (1 when absent); a stored value of another
    // kind fails the operation and leaves the minutes as they were.
    static QCoro::Task<> loadModelUnloadTimeout();
    static QCoro::Task<> saveModelUnloadTimeout(int minutes);

    // Signs out: stops the periodic token check, signs out at the back-end
    // (which drops the tokens and the account data), marks the engine signed
    // out, then starts `onDone` without waiting for it. A secret store that
    // cannot be read or cleared (a locked keyring) still signs out and calls
    // back; it then fails with "The stored sign-in could not be removed: ...".
    static QCoro::Task<> performLogout(std::function<void()> onDone);
};
