/*
 * Implements the X11 accessibility backend: the focused element comes from the injected reader,
 * the clipboard goes through the Qt clipboard, and paste is synthetic key events sent with XTest
 * on the shared display connection. Trust means only that the server has XTest, so prompting adds
 * nothing. createPasteEvents must resolve the keycodes before postPasteEvents presses Ctrl,
 * presses and releases V, releases Ctrl, and flushes.
 */
#include "host/linux/x11_accessibility.h"

#include "host/linux/focused_element_reader.h"
#include "host/linux/x11_display.h"
#include "platform/log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace host {

X11Accessibility::X11Accessibility(std::shared_ptr<X11Display> display, std::unique_ptr<FocusedElementReader> focus)
    : m_display(std::move(display)), m_focus(std::move(focus))
{
}

X11Accessibility::~X11Accessibility() = default;

FocusedElement X11Accessibility::focusedElement()
{
    return m_focus->read();
}

bool X11Accessibility::isTrusted()
{
    return m_display->hasXTest();
}

bool X11Accessibility::isTrustedPrompting()
{
    return isTrusted();
}

void X11Accessibility::openPermissionSettings()
{
    platform::consoleLog(QStringLiteral("This X server has no XTest extension: Murmelo cannot paste here"));
}

void X11Accessibility::setClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

std::optional<QString> X11Accessibility::clipboardText()
{
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    // Only a null string becomes nullopt; empty but non-null text is still returned.
    if (text.isNull())
        return std::nullopt;
    return text;
}

bool X11Accessibility::openKeyEventSource()
{
    return m_display->hasXTest();
}

PasteEvents X11Accessibility::createPasteEvents()
{
    Display *display = m_display->display();
    // Keycodes come from the server's current keyboard mapping on each call; zero means the keysym
    // is not mapped.
    m_v = XKeysymToKeycode(display, XK_v);
    if (!m_v)
        return PasteEvents::NoKeyDown;
    m_control = XKeysymToKeycode(display, XK_Control_L);
    if (!m_control)
        return PasteEvents::NoKeyUp;
    return PasteEvents::Ready;
}

void X11Accessibility::postPasteEvents()
{
    Display *display = m_display->display();
    XTestFakeKeyEvent(display, m_control, True, CurrentTime);
    XTestFakeKeyEvent(display, m_v, True, CurrentTime);
    XTestFakeKeyEvent(display, m_v, False, CurrentTime);
    XTestFakeKeyEvent(display, m_control, False, CurrentTime);
    XFlush(display);
}

}
