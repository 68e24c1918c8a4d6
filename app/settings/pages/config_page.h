#pragma once

#include "app/settings/settings_page_context.h"

#include <QWidget>

class ConfigPageState;
class HotkeyDisplay;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QStackedLayout;

// The "Configuration" page: launch at login, interface language, hotkey, the
// recording window's behaviour, model unload time and the audio card.
class ConfigPage : public QWidget
{
    Q_OBJECT

public:
    explicit ConfigPage(const SettingsPageContext &context, QWidget *parent = nullptr);

    ConfigPageState &state() const { return *m_state; }
    HotkeyDisplay *hotkeyCaps() const { return m_hotkey; }

private:
    void redraw();
    void openHotkeyPage();

    SettingsPageContext m_context;
    ConfigPageState *m_state;
    QStackedLayout *m_layers;
    QCheckBox *m_autoStart;
    QComboBox *m_language;
    QHBoxLayout *m_hotkeyRow;
    HotkeyDisplay *m_hotkey = nullptr;
    QComboBox *m_closeBehavior;
    QComboBox *m_unloadTimeout;
};
