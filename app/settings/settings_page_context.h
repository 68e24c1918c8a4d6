#pragma once

#include <QWidget>
#include <functional>

class SettingsNavigator;

// What the settings frame hands each of its pages when it makes them.
struct SettingsPageContext
{
    // Sub-pages (editors, the hotkey page) are pushed here, above the view.
    SettingsNavigator *navigator = nullptr;
    // Puts the main window into the signed-out state.
    std::function<void()> onLogout;
};

// Makes one page of the view; the frame owns the widget it answers.
using SettingsPageFactory = std::function<QWidget *(const SettingsPageContext &context)>;
