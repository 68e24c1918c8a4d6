/*
 * Turns each posted key into a line such as down:ctrl+v, with the modifiers first in the order
 * given and then the letter. When fail is set it throws before recording anything. The allowed
 * flag is not checked here.
 */
#include "fake_key_poster.h"

#include "platform/exception.h"

namespace fakes {

void FakeKeyPoster::postKey(char letter, QList<platform::KeyModifier> modifiers, bool down)
{
    if (fail)
        throw Exception(QStringLiteral("Key events cannot be posted"));
    QStringList keys;
    for (platform::KeyModifier modifier : modifiers) {
        switch (modifier) {
        case platform::KeyModifier::Shift: keys.append(QStringLiteral("shift")); break;
        case platform::KeyModifier::Control: keys.append(QStringLiteral("ctrl")); break;
        case platform::KeyModifier::Alt: keys.append(QStringLiteral("alt")); break;
        case platform::KeyModifier::Super: keys.append(QStringLiteral("super")); break;
        }
    }
    // The letter is recorded exactly as passed, so an upper-case letter appears in upper case.
    keys.append(QString(QLatin1Char(letter)));
    posted.append((down ? QStringLiteral("down:") : QStringLiteral("up:")) + keys.join(QLatin1Char('+')));
}

}
