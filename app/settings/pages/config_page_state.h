#pragma once

#include "app/dictation/recording_window_close_behavior.h"
#include "app/main_handler/main_window_access.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class RemoteConfigManager;

// The configuration page's rules. The main window's settings go through the
// config proxy; only the model-unload time is this engine's own.
class ConfigPageState : public QObject
{
    Q_OBJECT

public:
    struct LanguageEntry
    {
        // None follows the system's language.
        std::optional<QString> code;
        QString label;
    };
    struct UnloadEntry
    {
        int minutes;
        QString label;
    };
    struct CloseBehaviorEntry
    {
        RecordingWindowCloseBehavior behavior;
        QString label;
    };

    explicit ConfigPageState(RemoteConfigManager &configManager, QObject *parent = nullptr);

    RemoteConfigManager &configManager() const { return m_configManager; }
    bool isLoading() const { return m_isLoading; }
    int selectedUnloadTimeout() const { return m_selectedUnloadTimeout; }
    // The saved preset among the offered ones; fnCtrl's entry when none matches.
    HotkeyPresetEntry currentHotkeyPreset() const;

    // Built from the current catalogue at each call.
    static QList<LanguageEntry> languageEntries();
    static QList<UnloadEntry> unloadEntries();
    static QList<CloseBehaviorEntry> closeBehaviorEntries();

    QCoro::Task<> loadSettings();
    QCoro::Task<> setAutoStart(bool enabled);
    QCoro::Task<> setInterfaceLanguage(std::optional<QString> code);
    QCoro::Task<> setCloseBehavior(RecordingWindowCloseBehavior behavior);
    QCoro::Task<> setUnloadTimeout(int minutes);

signals:
    void changed();
    // A change failed; the page shows `text` as a short notice.
    void failed(const QString &text);

private:
    RemoteConfigManager &m_configManager;
    QList<HotkeyPresetEntry> m_availablePresets;
    bool m_isLoading = true;
    int m_selectedUnloadTimeout = 2;
};
