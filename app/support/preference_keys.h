#pragma once

#include <QString>

// Every preference key of the app with its default, in one place: readers take
// the name and the default from here and never spell a key literal themselves.
namespace prefkeys {

struct BoolKey
{
    const char *name;
    bool defaultValue;
    QString key() const { return QString::fromLatin1(name); }
};

struct IntKey
{
    const char *name;
    qint64 defaultValue;
    QString key() const { return QString::fromLatin1(name); }
};

// `defaultValue` is null where absence has its own meaning (see each key).
struct StringKey
{
    const char *name;
    const char *defaultValue;
    QString key() const { return QString::fromLatin1(name); }
    QString defaultText() const { return defaultValue ? QString::fromLatin1(defaultValue) : QString(); }
};

// Application frame.
inline constexpr BoolKey onboardingCompleted{"onboarding_completed", false};
// Absent on a fresh installation and before 0.2.0.
inline constexpr StringKey lastMigrationVersion{"last_migration_version", nullptr};
// Absent: the interface follows the system's language.
inline constexpr StringKey appLanguage{"app_language", nullptr};
inline constexpr StringKey selectedHotkeyPreset{"selected_hotkey_preset", "fnCtrl"};
// Absent: the launch-at-login default has not been applied yet.
inline constexpr BoolKey autoStartConfigured{"auto_start_configured", false};
inline constexpr BoolKey autoStartEnabled{"auto_start_enabled", false};
inline constexpr BoolKey showWelcomeWindow{"show_welcome_window", true};
inline constexpr IntKey modelUnloadTimeout{"model_unload_timeout", 1};

// Dictation flow.
inline constexpr StringKey recordingWindowCloseBehavior{"recording_window_close_behavior", "autoDetect"};
inline constexpr BoolKey autoMaximizeInputVolume{"auto_maximize_input_volume", true};
// Absent or naming a deleted mode: the first stored mode is active.
inline constexpr StringKey activeModeId{"active_mode_id", nullptr};
// Both absent: the system's default input device.
inline constexpr StringKey selectedInputDeviceId{"selected_input_device_id", nullptr};
inline constexpr StringKey selectedInputDeviceLabel{"selected_input_device_label", nullptr};

// Transcription engines: JSON arrays kept as strings.
inline constexpr StringKey savedModes{"saved_modes", nullptr};
inline constexpr StringKey customProviders{"custom_providers", nullptr};
inline constexpr StringKey providerModels{"provider_models", nullptr};

// Written by the host's permission dialog; the only key not in snake case.
inline constexpr BoolKey accessibilityPermissionDialogDontShow{"AccessibilityPermissionDialogDontShow", false};

}
