#pragma once

#include <QWidget>

class HotkeyConfigPageState;
class KeyboardVisualizer;
class QButtonGroup;
class QPushButton;
class QStackedLayout;
class QStackedWidget;
class SettingsNavigator;

// The sub-page on which the user picks the global hotkey: chips on the left,
// the keyboard picture on the right.
class HotkeyConfigPage : public QWidget
{
    Q_OBJECT

public:
    explicit HotkeyConfigPage(SettingsNavigator *navigator, QWidget *parent = nullptr);

    HotkeyConfigPageState &state() const { return *m_state; }

private:
    void redraw();
    void save();

    SettingsNavigator *m_navigator;
    HotkeyConfigPageState *m_state;
    QStackedLayout *m_layers;
    QButtonGroup *m_chips;
    QPushButton *m_save;
    QStackedWidget *m_keyboardHolder;
    KeyboardVisualizer *m_keyboard;
};
