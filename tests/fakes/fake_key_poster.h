#pragma once

#include "platform/key_poster.h"

#include <QStringList>

namespace fakes {

// Records posted keys as "down:ctrl+v" / "up:ctrl+v"; `fail` makes posting throw.
class FakeKeyPoster final : public platform::KeyPoster
{
public:
    bool canPostKeyEvents() override { return allowed; }
    void postKey(char letter, QList<platform::KeyModifier> modifiers, bool down) override;

    bool allowed = true;
    bool fail = false;
    QStringList posted;
};

}
