/*
 * Serves the clipboard_service channel. handleMethodCall dispatches by method name to the focus
 * check, the permission queries, the permission request with the host's dialog, and the paste. The
 * AccessibilityBackend does the system work, and the injected Clock supplies the pauses between
 * paste steps. The dialog's "don't show again" choice is stored in Preferences and read back
 * before each prompt.
 */
#include "host/clipboard_service.h"

#include "host/channel_arguments.h"
#include "platform/clock.h"
#include "platform/platform_exception.h"
#include "platform/preferences.h"

#include <QStringList>

namespace host {
namespace {

using namespace std::chrono_literals;

// Roles are matched by substring (see containsAny), so any role that contains one of these names
// counts.
const QStringList textInputRoles{QStringLiteral("AXTextField"), QStringLiteral("AXTextArea"),
                                 QStringLiteral("AXComboBox"), QStringLiteral("AXSearchField"),
                                 QStringLiteral("AXSecureTextField")};
const QStringList textInputSubroles{QStringLiteral("ContentEditable"), QStringLiteral("TextField")};

bool containsAny(const QString &text, const QStringList &parts)
{
    for (const QString &part : parts)
        if (text.contains(part))
            return true;
    return false;
}

// Maps the failed paste step to its message: 1 is the clipboard copy, 2 the event source, 3
// key-down, 4 key-up. Any other code makes at() throw std::out_of_range.
platform::PlatformException pasteError(int code)
{
    static const QStringList descriptions{
        QStringLiteral("Failed to copy text to clipboard"), QStringLiteral("Failed to create event source"),
        QStringLiteral("Failed to create key down event"), QStringLiteral("Failed to create key up event")};
    return platform::PlatformException(QStringLiteral("PASTE_ERROR"), descriptions.at(code - 1));
}

}

ClipboardService::ClipboardService(platform::BinaryMessenger *messenger, std::unique_ptr<AccessibilityBackend> backend,
                                   std::unique_ptr<PermissionPrompt> prompt, platform::Clock &clock)
    : m_channel(QString::fromLatin1(channelName), messenger), m_backend(std::move(backend)),
      m_prompt(std::move(prompt)), m_clock(clock)
{
    // The handler captures this. The destructor clears it so that no call reaches a destroyed
    // service.
    m_channel.setMethodCallHandler([this](platform::MethodCall call) { return handleMethodCall(std::move(call)); });
}

ClipboardService::~ClipboardService()
{
    m_channel.setMethodCallHandler({});
}

bool ClipboardService::acceptsText(const FocusedElement &element)
{
    switch (element.outcome) {
    case FocusedElement::Outcome::NoValue:
    case FocusedElement::Outcome::NoElement:
        return false;
    case FocusedElement::Outcome::Failed:
        // Without an answer, the caller goes on as if a text field had focus.
        return true;
    case FocusedElement::Outcome::Found:
        break;
    }
    // A Found element without a role is refused, even when its subrole would match. For example,
    // role "AXGroup" with no subrole gives false.
    if (!element.role)
        return false;
    if (containsAny(*element.role, textInputRoles))
        return true;
    return element.subrole && containsAny(*element.subrole, textInputSubroles);
}

QCoro::Task<platform::Value> ClipboardService::handleMethodCall(platform::MethodCall call)
{
    const QString &method = call.method;
    if (method == QLatin1String("isEditableElementFocused"))
        co_return acceptsText(m_backend->focusedElement());
    if (method == QLatin1String("hasAccessibilityPermissions"))
        co_return m_backend->isTrusted();
    // Both method names take the same path through the host dialog.
    if (method == QLatin1String("requestAccessibilityPermissions")
        || method == QLatin1String("requestAccessibilityPermissionsSandbox")) {
        const bool trusted = co_await requestPermissions();
        co_return trusted;
    }
    // This asks the system directly, bypassing both the stored preference and the host dialog.
    if (method == QLatin1String("requestAccessibilityPermissionsNonSandbox"))
        co_return m_backend->isTrustedPrompting();
    if (method == QLatin1String("copyAndPaste")) {
        const bool pasted = co_await copyAndPaste(call.arguments);
        co_return pasted;
    }
    // Unknown method names throw NotImplementedException.
    throw platform::NotImplementedException(method);
}

QCoro::Task<bool> ClipboardService::requestPermissions()
{
    // When already trusted, the answer is true without reading preferences or showing the dialog.
    if (m_backend->isTrusted())
        co_return true;
    platform::Preferences &preferences = platform::Preferences::instance();
    co_await preferences.reload();
    const std::optional<bool> dontShow = co_await preferences.getBool(QString::fromLatin1(dontShowKey));
    // After the user chose "don't show again", the answer is false and no dialog is shown. An
    // absent key counts as false.
    if (dontShow.value_or(false))
        co_return false;
    // ask() is modal, so this coroutine waits until the user closes the dialog. The three choices
    // are independent: the user may open settings and also go on.
    const PermissionPrompt::Choice choice = m_prompt->ask();
    if (choice.dontShowAgain)
        co_await preferences.setBool(QString::fromLatin1(dontShowKey), true);
    if (choice.openSettings)
        m_backend->openPermissionSettings();
    // The answer is goOnWithout, not the trust state. Opening settings alone therefore still gives
    // false.
    co_return choice.goOnWithout;
}

QCoro::Task<bool> ClipboardService::copyAndPaste(platform::Value arguments)
{
    // A missing map, a missing key or a non-string value all end in INVALID_ARGUMENTS.
    const platform::Value text = arguments::asMap(arguments).value(QStringLiteral("text"));
    if (!arguments::isString(text))
        throw platform::PlatformException(QStringLiteral("INVALID_ARGUMENTS"), QStringLiteral("Text is required"));
    m_backend->setClipboardText(text.toString());
    // Waits 100 ms before reading the clipboard back. Any difference from the text means the copy
    // did not take, which raises error 1.
    co_await m_clock.sleep(100ms);
    if (m_backend->clipboardText() != text.toString())
        throw pasteError(1);
    if (!m_backend->openKeyEventSource())
        throw pasteError(2);
    // Waits another 100 ms between opening the event source and building the key events.
    co_await m_clock.sleep(100ms);
    switch (m_backend->createPasteEvents()) {
    case PasteEvents::NoKeyDown:
        throw pasteError(3);
    case PasteEvents::NoKeyUp:
        throw pasteError(4);
    case PasteEvents::Ready:
        break;
    }
    m_backend->postPasteEvents();
    // Waits 200 ms after posting before answering. The answer is true whenever no step threw.
    co_await m_clock.sleep(200ms);
    co_return true;
}

}
