#pragma once

#include <QSize>
#include <QString>

// Window sizes in logical pixels, one table row per window and platform. The
// app always takes the "macos" column: its screens are laid out for those sizes
// on every system.
class WindowConfig
{
public:
    static QSize getRecordingSize();
    static QSize getLoginSize();
    static QSize getSettingsSize();
    static QSize getOnboardingSize();

    enum class Window { Recording, Login, Settings, Onboarding };
    // The size for a window on "macos", "windows" or "linux"; other names take "macos".
    static QSize sizeFor(Window window, const QString &platformName);
};
