#pragma once

#include "platform/key_poster.h"

struct _XDisplay;

namespace platform {

// Key events through the X server's XTest extension, on a connection of our
// own. Without an X server or XTest nothing can be posted.
class XTestKeyPoster final : public KeyPoster
{
public:
    XTestKeyPoster();
    ~XTestKeyPoster() override;

    bool canPostKeyEvents() override;
    void postKey(char letter, QList<KeyModifier> modifiers, bool down) override;

private:
    _XDisplay *display();

    _XDisplay *m_display = nullptr;
    bool m_triedToOpen = false;
};

}
