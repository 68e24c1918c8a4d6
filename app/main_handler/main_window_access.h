#pragma once

#include "platform/value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

// One hotkey preset as the other windows see it: its value name and the text of
// its keys.
struct HotkeyPresetEntry
{
    QString preset;
    QString displayName;

    bool operator==(const HotkeyPresetEntry &) const = default;
};

// What the inter-window handler and the settings reach of the main window's
// dictation state: the recording window controller, the recording panel, the
// tray, the hotkey storage and the host's channels. The controller registers
// its implementation while it lives; without one, the callers fall back as each
// of them says.
class MainWindowAccess
{
public:
    virtual ~MainWindowAccess() = default;

    static MainWindowAccess *instance();
    static void setInstance(MainWindowAccess *access);

    // False while no recording window controller exists.
    virtual bool hasController() const = 0;
    virtual QCoro::Task<> showLoginWindow() = 0;
    virtual QCoro::Task<> restartHotkeyListener() = 0;
    virtual QCoro::Task<> dismissPicker() = 0;
    virtual QCoro::Task<> onPickerReady() = 0;
    virtual QCoro::Task<> updatePickerIndex(qint64 index) = 0;
    virtual QCoro::Task<> selectPickerModeAndHide(qint64 index) = 0;

    // The recording panel's mode list; nothing when no panel exists.
    virtual QCoro::Task<> refreshModes() = 0;
    // The tray menu, built again for the current sign-in state.
    virtual QCoro::Task<> rebuildTrayMenu() = 0;

    // The saved preset's value name; fnCtrl when none is saved.
    virtual QCoro::Task<QString> loadHotkeyPreset() = 0;
    // Saves the preset of that value name, fnCtrl when no preset has it.
    virtual QCoro::Task<> saveHotkeyPreset(QString preset) = 0;
    // Every preset in table order.
    virtual QList<HotkeyPresetEntry> availableHotkeyPresets() const = 0;

    // A call on one of the host's channels of the main window.
    virtual QCoro::Task<platform::Value> invokeHostChannel(QString channel, QString method,
                                                           platform::Value arguments) = 0;
};
