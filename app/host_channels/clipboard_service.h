#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

namespace platform {
class Clock;
class KeyPoster;
}

// Puts text on the clipboard and pastes it into the application in front
// (Ctrl+V posted through the key poster), and asks the host's clipboard and
// accessibility plug-in ("clipboard_service") about the focused element and
// the permission to post keys. Nothing here is shown to the user.
class ClipboardService
{
public:
    static constexpr const char *channelName = "clipboard_service";

    // Clipboard, 100 ms, Ctrl+V down, 50 ms, Ctrl+V up. The text stays on the
    // clipboard. Answers whether the keys were posted: a failed paste is logged
    // and leaves the text on the clipboard for the user to paste. Fails only
    // when the clipboard cannot be set.
    static QCoro::Task<bool> copyAndPaste(QString text);
    // Clipboard only; a failure is logged and not passed on.
    static QCoro::Task<> copyText(QString text);
    // True when the host cannot tell.
    static QCoro::Task<bool> isEditableElementFocused();
    // False when the host cannot tell.
    static QCoro::Task<bool> hasAccessibilityPermissions();
    // The host's own permission flow; false when it fails.
    static QCoro::Task<bool> requestAccessibilityPermissions();

    // Tests give a fake poster and clock; null restores the system's.
    static void setKeyPoster(std::unique_ptr<platform::KeyPoster> poster);
    static void setClock(platform::Clock *clock);
};
