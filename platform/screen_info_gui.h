#pragma once

#include "platform/screen_info.h"

namespace platform {

// Displays as the window system reports them through Qt.
class GuiScreenInfo final : public ScreenInfo
{
public:
    DisplayInfo primaryDisplay() const override;
};

}
