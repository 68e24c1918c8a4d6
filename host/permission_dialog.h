#pragma once

#include "host/accessibility_backend.h"

namespace host {

// The one window the host draws: says that this X server cannot take the
// paste keys (no XTest) and that the text stays on the clipboard.
class PermissionDialog final : public PermissionPrompt
{
public:
    Choice ask() override;
};

}
