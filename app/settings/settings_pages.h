#pragma once

#include "app/settings/settings_page_context.h"

#include <QList>
#include <QString>

// One destination of the settings rail.
struct SettingsPageEntry
{
    // Read from the current catalogue at every rebuild.
    std::function<QString()> label;
    // The resource of the destination's line-drawn SVG icon.
    QString iconResource;
    SettingsPageFactory create;
};

// The six pages in rail order: home, modes, providers, configuration, account,
// information.
QList<SettingsPageEntry> settingsPages();
