#pragma once

#include "host/accessibility_backend.h"
#include "platform/method_channel.h"

#include <memory>

namespace platform {
class Clock;
}

namespace host {

// "clipboard_service": whether the focused element accepts text, the
// permission to post key events (with the host's own dialog), and a paste.
class ClipboardService
{
public:
    static constexpr const char *channelName = "clipboard_service";
    // The one preference the host writes, and only ever as true.
    static constexpr const char *dontShowKey = "AccessibilityPermissionDialogDontShow";

    ClipboardService(platform::BinaryMessenger *messenger, std::unique_ptr<AccessibilityBackend> backend,
                     std::unique_ptr<PermissionPrompt> prompt, platform::Clock &clock);
    ~ClipboardService();

    QCoro::Task<platform::Value> handleMethodCall(platform::MethodCall call);

    static bool acceptsText(const FocusedElement &element);

private:
    // Trusted, or the user chose in the dialog to go on without it.
    QCoro::Task<bool> requestPermissions();
    QCoro::Task<bool> copyAndPaste(platform::Value arguments);

    platform::HostChannel m_channel;
    std::unique_ptr<AccessibilityBackend> m_backend;
    std::unique_ptr<PermissionPrompt> m_prompt;
    platform::Clock &m_clock;
};

}
