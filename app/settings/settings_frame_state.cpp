/*
 * Implements the settings view's page selection, back handling, rail width rule and version label,
 * over a SettingsNavigator that it only reads and pops.
 */
#include "app/settings/settings_frame_state.h"

#include "app/i18n/current_translations.h"
#include "app/settings/settings_navigator.h"
#include "app/startup/package_version.h"

SettingsFrameState::SettingsFrameState(SettingsNavigator &navigator, std::function<void()> onClose, QObject *parent)
    : QObject(parent), m_navigator(navigator), m_onClose(std::move(onClose))
{
}

void SettingsFrameState::select(int index)
{
    // Out-of-range indexes, and reselecting the page already shown, are ignored without emitting
    // changed.
    if (index < 0 || index >= pageCount || index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    emit changed();
}

bool SettingsFrameState::onWillPop()
{
    if (m_navigator.canPop())
        m_navigator.pop();
    else if (m_onClose)
        m_onClose();
    // Any closing has already been done through m_onClose above.
    return false;
}

bool SettingsFrameState::isRailExtended(int viewWidth)
{
    // A 730-pixel view gets labels; a 729-pixel view gets icons only.
    return viewWidth >= extendedRailMinViewWidth;
}

QString SettingsFrameState::versionText()
{
    if (!PackageVersion::cachedVersion)
        return PackageVersion::unknownVersion;
    return t.version(*PackageVersion::cachedVersion);
}
