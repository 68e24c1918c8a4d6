#pragma once

#include <QRect>
#include <QSize>

namespace platform {

// One display as the app sees it, in logical pixels.
struct DisplayInfo
{
    QSize size;
    // The part of the display that windows may use (without panels and docks).
    QRect visibleFrame;
    double scaleFactor = 1.0;
};

class ScreenInfo
{
public:
    virtual ~ScreenInfo() = default;
    virtual DisplayInfo primaryDisplay() const = 0;
};

}
