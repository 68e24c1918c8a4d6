/*
 * Looks up a window's size in a table with one column per platform. Each getter passes the fixed
 * name "macos", so the getters only ever read that column; sizeFor serves the other names.
 */
#include "app/ui/window_config.h"

namespace {

struct SizeRow
{
    QSize macos;
    QSize windows;
    QSize linuxDesktop;
};

const SizeRow &row(WindowConfig::Window window)
{
    static const SizeRow recording{{500, 250}, {500, 280}, {500, 250}};
    static const SizeRow login{{600, 400}, {600, 400}, {600, 400}};
    static const SizeRow settings{{900, 700}, {900, 700}, {850, 650}};
    static const SizeRow onboarding{{1300, 750}, {1300, 750}, {1300, 750}};
    switch (window) {
    case WindowConfig::Window::Recording: return recording;
    case WindowConfig::Window::Login: return login;
    case WindowConfig::Window::Settings: return settings;
    case WindowConfig::Window::Onboarding: return onboarding;
    }
    // Reached only for a value outside the enum, which then gets the recording size.
    return recording;
}

const QString appPlatform = QStringLiteral("macos");

}

QSize WindowConfig::sizeFor(Window window, const QString &platformName)
{
    const SizeRow &sizes = row(window);
    // Names must match exactly, including case. Settings with "linux" gives 850×650; with "Linux"
    // it falls through to 900×700.
    if (platformName == QLatin1String("windows"))
        return sizes.windows;
    if (platformName == QLatin1String("linux"))
        return sizes.linuxDesktop;
    return sizes.macos;
}

QSize WindowConfig::getRecordingSize()
{
    return sizeFor(Window::Recording, appPlatform);
}

QSize WindowConfig::getLoginSize()
{
    return sizeFor(Window::Login, appPlatform);
}

QSize WindowConfig::getSettingsSize()
{
    return sizeFor(Window::Settings, appPlatform);
}

QSize WindowConfig::getOnboardingSize()
{
    return sizeFor(Window::Onboarding, appPlatform);
}
