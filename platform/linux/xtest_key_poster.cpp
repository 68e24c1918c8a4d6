#include "platform/linux/xtest_key_poster.h"

#include "platform/exception.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace platform {
namespace {

KeySym modifierKeySym(KeyModifier modifier)
{
    switch (modifier) {
    case KeyModifier::Shift:
        return XK_Shift_L;
    case KeyModifier::Control:
        return XK_Control_L;
    case KeyModifier::Alt:
        return XK_Alt_L;
    case KeyModifier::Super:
        return XK_Super_L;
    }
    return NoSymbol;
}

KeyCode keyCodeOf(Display *display, KeySym symbol)
{
    const KeyCode code = XKeysymToKeycode(display, symbol);
    if (code == 0)
        throw Exception(QStringLiteral("No key for symbol ") + QString::fromLatin1(XKeysymToString(symbol)));
    return code;
}

}

XTestKeyPoster::XTestKeyPoster() = default;

XTestKeyPoster::~XTestKeyPoster()
{
    if (m_display)
        XCloseDisplay(m_display);
}

Display *XTestKeyPoster::display()
{
    if (!m_triedToOpen) {
        m_triedToOpen = true;
        m_display = XOpenDisplay(nullptr);
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        if (m_display && !XTestQueryExtension(m_display, &eventBase, &errorBase, &major, &minor)) {
            XCloseDisplay(m_display);
            m_display = nullptr;
        }
    }
    return m_display;
}

bool XTestKeyPoster::canPostKeyEvents()
{
    return display() != nullptr;
}

void XTestKeyPoster::postKey(char letter, QList<KeyModifier> modifiers, bool down)
{
    Display *x = display();
    if (!x)
        throw Exception(QStringLiteral("Key events cannot be posted: no X server with the XTest extension"));
    if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')))
        throw Exception(QStringLiteral("Only letter keys can be posted"));
    const KeyCode key = keyCodeOf(x, XK_a + (QChar::fromLatin1(letter).toLower().unicode() - 'a'));
    QList<KeyCode> held;
    for (KeyModifier modifier : modifiers)
        held.append(keyCodeOf(x, modifierKeySym(modifier)));
    if (down) {
        for (KeyCode code : held)
            XTestFakeKeyEvent(x, code, True, CurrentTime);
        XTestFakeKeyEvent(x, key, True, CurrentTime);
    } else {
        XTestFakeKeyEvent(x, key, False, CurrentTime);
        for (auto it = held.crbegin(); it != held.crend(); ++it)
            XTestFakeKeyEvent(x, *it, False, CurrentTime);
    }
    XFlush(x);
}

std::unique_ptr<KeyPoster> makeSystemKeyPoster()
{
    return std::make_unique<XTestKeyPoster>();
}

}
