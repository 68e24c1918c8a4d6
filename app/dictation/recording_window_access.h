#pragma once

#include "app/main_handler/main_handler.h"
#include "app/main_handler/main_window_access.h"

#include <QPointer>
#include <memory>

class RecordingWindowState;

// While the recording window controller lives, the inter-window handler and the
// settings reach the main window's dictation state through this: the handler is
// served on the main messenger and finds the controller, the tray, the hotkey
// storage and the host's channels here.
class RecordingWindowAccess final : public MainWindowAccess
{
public:
    RecordingWindowAccess(RecordingWindowState &controller, platform::BinaryMessenger &messenger);
    ~RecordingWindowAccess() override;

    bool hasController() const override;
    QCoro::Task<> showLoginWindow() override;
    QCoro::Task<> restartHotkeyListener() override;
    // The picker's reports, passed to the controller's picker side.
    QCoro::Task<> dismissPicker() override;
    QCoro::Task<> onPickerReady() override;
    QCoro::Task<> updatePickerIndex(qint64 index) override;
    QCoro::Task<> selectPickerModeAndHide(qint64 index) override;
    QCoro::Task<> refreshModes() override;
    QCoro::Task<> rebuildTrayMenu() override;
    QCoro::Task<QString> loadHotkeyPreset() override;
    QCoro::Task<> saveHotkeyPreset(QString preset) override;
    QList<HotkeyPresetEntry> availableHotkeyPresets() const override;
    QCoro::Task<platform::Value> invokeHostChannel(QString channel, QString method,
                                                   platform::Value arguments) override;

private:
    QPointer<RecordingWindowState> m_controller;
    platform::BinaryMessenger &m_messenger;
    std::unique_ptr<platform::Autostart> m_autostart;
    MainHandler m_handler;
};
