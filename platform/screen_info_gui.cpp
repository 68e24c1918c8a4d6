/*
 * Reads the primary screen's geometry, available geometry and device pixel ratio from Qt.
 */
#include "platform/screen_info_gui.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

DisplayInfo GuiScreenInfo::primaryDisplay() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no screen, a default DisplayInfo is returned: an invalid size, a null rect and a scale
    // factor of 1.0.
    if (!screen)
        return {};
    return {screen->geometry().size(), screen->availableGeometry(), screen->devicePixelRatio()};
}

}
