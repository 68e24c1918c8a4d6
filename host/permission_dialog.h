#pragma once

#include "host/accessibility_backend.h"

namespace host {

// The one window the host draws: asks for the permission to post key events.
class PermissionDialog final : public PermissionPrompt
{
public:
    Choice ask() override;
};

}
