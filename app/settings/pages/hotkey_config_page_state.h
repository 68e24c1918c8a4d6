#pragma once

#include "app/main_handler/main_window_access.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

namespace platform {
class Clock;
}

// The hotkey page's rules: pick a preset, save it and restart the host's
// listener so that it works at once.
class HotkeyConfigPageState : public QObject
{
    Q_OBJECT

public:
    // `access` may be null: no main window controller exists.
    HotkeyConfigPageState(MainWindowAccess *access, platform::Clock &clock, QObject *parent = nullptr);

    QList<HotkeyPresetEntry> presets() const;
    QString selectedPreset() const { return m_selectedPreset; }
    QString savedPreset() const { return m_savedPreset; }
    bool isLoading() const { return m_isLoading; }
    bool hasChanges() const { return m_selectedPreset != m_savedPreset; }
    bool showKeyboard() const { return m_showKeyboard; }

    // Reads the saved preset; the keyboard picture follows 400 ms after.
    QCoro::Task<> open();
    void choose(const QString &preset);
    // Answers whether the preset was saved; a failure is announced by `failed`.
    QCoro::Task<bool> save();

signals:
    void changed();
    void saved(const QString &text);
    void failed(const QString &text);

private:
    QCoro::Task<> showKeyboardLater();

    MainWindowAccess *m_access;
    platform::Clock &m_clock;
    QString m_selectedPreset;
    QString m_savedPreset;
    bool m_isLoading = true;
    bool m_showKeyboard = false;
};
