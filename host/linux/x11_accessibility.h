#pragma once

#include "host/accessibility_backend.h"

#include <memory>

namespace host {

class FocusedElementReader;
class X11Display;

// Key posting on X11 is XTest: present means permitted, and there is nothing
// the user could grant when it is missing. The paste shortcut is Ctrl+V.
class X11Accessibility final : public AccessibilityBackend
{
public:
    X11Accessibility(std::shared_ptr<X11Display> display, std::unique_ptr<FocusedElementReader> focus);
    ~X11Accessibility() override;

    FocusedElement focusedElement() override;
    bool isTrusted() override;
    bool isTrustedPrompting() override;
    void openPermissionSettings() override;

    void setClipboardText(const QString &text) override;
    std::optional<QString> clipboardText() override;

    bool openKeyEventSource() override;
    PasteEvents createPasteEvents() override;
    void postPasteEvents() override;

private:
    std::shared_ptr<X11Display> m_display;
    std::unique_ptr<FocusedElementReader> m_focus;
    unsigned int m_control = 0;
    unsigned int m_v = 0;
};

}
