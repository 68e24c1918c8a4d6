#pragma once

#include "app/main_handler/main_window_access.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

class RemoteConfigManager;

// The home page's rules: it loads the saved hotkey once and then follows every
// change the config proxy learns of.
class HomePageState : public QObject
{
    Q_OBJECT

public:
    explicit HomePageState(RemoteConfigManager &configManager, QObject *parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    QCoro::Task<> loadSettings();

    // The saved preset among the offered ones; fnCtrl's entry when none matches.
    HotkeyPresetEntry currentHotkeyPreset() const;

signals:
    void changed();

private:
    RemoteConfigManager &m_configManager;
    QList<HotkeyPresetEntry> m_availablePresets;
    bool m_isLoading = true;
};
