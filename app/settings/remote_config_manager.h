#pragma once

#include "app/dictation/recording_window_close_behavior.h"
#include "app/main_handler/main_window_access.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// The main window's settings that the configuration, home and audio pages show.
// A set operation keeps the new value only after the main window confirmed it.
class RemoteConfigManager : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    static RemoteConfigManager &instance();

    bool autoStartEnabled = true;
    // The saved interface language code; none follows the system's language.
    std::optional<QString> languagePreference;
    // The saved hotkey preset's name; none until read.
    std::optional<QString> hotkeyPreset;
    RecordingWindowCloseBehavior recordingWindowCloseBehavior = RecordingWindowCloseBehavior::autoDetect;
    bool autoMaximizeVolume = true;

    QCoro::Task<> loadAutoStartSetting();
    QCoro::Task<> setAutoStartSetting(bool enabled);
    QCoro::Task<> loadLanguagePreference();
    QCoro::Task<> setLanguagePreference(std::optional<QString> language);
    QCoro::Task<> setLanguage(std::optional<QString> language);
    QCoro::Task<> loadHotkeyPreset();
    QCoro::Task<QList<HotkeyPresetEntry>> loadAvailableHotkeyPresets();
    QCoro::Task<> loadRecordingWindowCloseBehavior();
    QCoro::Task<> setRecordingWindowCloseBehavior(RecordingWindowCloseBehavior behavior);
    QCoro::Task<> loadAutoMaximizeVolumeSetting();
    QCoro::Task<> setAutoMaximizeVolumeSetting(bool enabled);
    QCoro::Task<> loadWelcomeWindowSetting();

signals:
    void changed();
};
