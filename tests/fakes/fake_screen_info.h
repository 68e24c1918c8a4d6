/*
 * Returns a fixed primary display, which the test can replace between calls. The default is a
 * 1440×900 screen at scale 1.0.
 */
#pragma once

#include "platform/screen_info.h"

namespace fakes {

// A primary display the test chooses.
class FakeScreenInfo final : public platform::ScreenInfo
{
public:
    explicit FakeScreenInfo(platform::DisplayInfo primary = {{1440, 900}, {0, 0, 1440, 875}, 1.0})
        : m_primary(primary)
    {
    }

    platform::DisplayInfo primaryDisplay() const override { return m_primary; }
    void setPrimaryDisplay(platform::DisplayInfo display) { m_primary = display; }

private:
    platform::DisplayInfo m_primary;
};

}
