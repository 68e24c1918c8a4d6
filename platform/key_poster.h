#pragma once

#include <QList>
#include <memory>

namespace platform {

enum class KeyModifier { Shift, Control, Alt, Super };

// Posts key events to whichever application has the keyboard focus.
class KeyPoster
{
public:
    virtual ~KeyPoster() = default;

    // Whether this process may post key events to other applications.
    virtual bool canPostKeyEvents() = 0;
    // A press (`down`) or release of the key that types the Latin letter
    // `letter`, with the modifiers held around it. Throws Exception when the
    // event cannot be posted.
    virtual void postKey(char letter, QList<KeyModifier> modifiers, bool down) = 0;
};

// The window system's key poster; defined by the platform backend.
std::unique_ptr<KeyPoster> makeSystemKeyPoster();

}
