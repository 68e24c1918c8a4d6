#pragma once

#include <QString>
#include <optional>

namespace host {

// The focused element of the application the user works in, as the
// accessibility interface describes it.
struct FocusedElement
{
    enum class Outcome {
        Found,
        // The query succeeded and there is no focused element.
        NoElement,
        // The interface says there is no value to give.
        NoValue,
        // Any other failure: no permission, no interface, no answer.
        Failed,
    };
    Outcome outcome = Outcome::Failed;
    // Role and subrole names in the accessibility vocabulary of the channel
    // ("AXTextField", "AXTextArea", "AXComboBox", "AXSearchField",
    // "AXSecureTextField"; subroles containing "ContentEditable" or "TextField");
    // none when a query for them failed or gave no text.
    std::optional<QString> role;
    std::optional<QString> subrole;
};

enum class PasteEvents { Ready, NoKeyDown, NoKeyUp };

// What the clipboard and accessibility channel needs of the system: the
// clipboard, posting the paste keys, and the permission to post them.
class AccessibilityBackend
{
public:
    virtual ~AccessibilityBackend() = default;

    virtual FocusedElement focusedElement() = 0;
    // Whether this process may post key events; never asks the user.
    virtual bool isTrusted() = 0;
    // The same, letting the system ask the user where it has a prompt of its own.
    virtual bool isTrustedPrompting() = 0;
    // Where the user grants the permission.
    virtual void openPermissionSettings() = 0;

    virtual void setClipboardText(const QString &text) = 0;
    virtual std::optional<QString> clipboardText() = 0;

    // False when no key events can be made.
    virtual bool openKeyEventSource() = 0;
    // Makes the key-down and key-up events of the paste shortcut.
    virtual PasteEvents createPasteEvents() = 0;
    // Posts the key-down, then the key-up made last.
    virtual void postPasteEvents() = 0;
};

// The host's own permission dialog.
class PermissionPrompt
{
public:
    struct Choice
    {
        bool openSettings = false;
        bool dontShowAgain = false;
        // The user goes on without the permission: where nothing can grant
        // it, the dictation still runs and its text waits on the clipboard.
        bool goOnWithout = false;
    };

    virtual ~PermissionPrompt() = default;
    // Modal; completes when the user closed it.
    virtual Choice ask() = 0;
};

}
