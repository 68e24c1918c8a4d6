/*
 * Adapts RecordingWindowState and several app-wide services to the MainWindowAccess interface that
 * MainHandler calls. The constructor installs the handler on the messenger and registers this
 * object as the MainWindowAccess instance; the destructor undoes both. Calls that need the
 * controller go through a QPointer and quietly do nothing once the controller is destroyed. The
 * remaining calls go to static services: the mode list, the tray, hotkey storage and host
 * channels.
 */
#include "app/dictation/recording_window_access.h"

#include "app/dictation/recording_form_state.h"
#include "app/dictation/recording_window_state.h"
#include "app/hotkey/hotkey_presets.h"
#include "app/hotkey/hotkey_storage.h"
#include "app/picker/mode_picker_control.h"
#include "app/host_channels/host_messenger.h"
#include "app/startup/app_state.h"
#include "app/tray/tray_menu.h"
#include "platform/autostart.h"
#include "platform/method_channel.h"

RecordingWindowAccess::RecordingWindowAccess(RecordingWindowState &controller, platform::BinaryMessenger &messenger)
    : m_controller(&controller), m_messenger(messenger), m_autostart(platform::makeSystemAutostart()),
      m_handler(*m_autostart)
{
    m_handler.install(m_messenger);
    MainWindowAccess::setInstance(this);
}

RecordingWindowAccess::~RecordingWindowAccess()
{
    // The instance is cleared only if it still points here, so an access object registered later
    // is left in place.
    if (MainWindowAccess::instance() == this)
        MainWindowAccess::setInstance(nullptr);
    // The channel is removed by name, undoing the install in the constructor.
    m_messenger.removeHandler(QString::fromLatin1(MainHandler::channelName));
}

bool RecordingWindowAccess::hasController() const
{
    return !m_controller.isNull();
}

QCoro::Task<> RecordingWindowAccess::showLoginWindow()
{
    // A destroyed controller makes the call finish at once with no effect.
    if (!m_controller)
        co_return;
    // The task is stored in a named local before it is awaited, as elsewhere in these coroutines.
    auto showing = m_controller->showLoginWindow();
    co_await showing;
}

QCoro::Task<> RecordingWindowAccess::restartHotkeyListener()
{
    if (!m_controller)
        co_return;
    auto restarting = m_controller->restartHotkeyListener();
    co_await restarting;
}

QCoro::Task<> RecordingWindowAccess::dismissPicker()
{
    // Picker calls are synchronous. The coroutine only wraps them to fit the interface.
    if (m_controller)
        m_controller->picker().dismissPicker();
    co_return;
}

QCoro::Task<> RecordingWindowAccess::onPickerReady()
{
    if (m_controller)
        m_controller->picker().onPickerReady();
    co_return;
}

QCoro::Task<> RecordingWindowAccess::updatePickerIndex(qint64 index)
{
    if (m_controller)
        m_controller->picker().updatePickerIndex(index);
    co_return;
}

QCoro::Task<> RecordingWindowAccess::selectPickerModeAndHide(qint64 index)
{
    if (m_controller)
        m_controller->picker().selectPickerModeAndHide(index);
    co_return;
}

QCoro::Task<> RecordingWindowAccess::refreshModes()
{
    auto refreshing = RecordingFormState::refreshModes();
    co_await refreshing;
}

QCoro::Task<> RecordingWindowAccess::rebuildTrayMenu()
{
    // The tray is rebuilt for the sign-in status as it stands now.
    auto building = tray_menu::initTrayManager(AppState::isLoggedIn);
    co_await building;
}

QCoro::Task<QString> RecordingWindowAccess::loadHotkeyPreset()
{
    auto loading = HotkeyStorage::loadHotkeyPreset();
    const HotkeyPreset preset = co_await loading;
    co_return constants::hotkeyPresetName(preset);
}

QCoro::Task<> RecordingWindowAccess::saveHotkeyPreset(QString preset)
{
    // An unrecognised name saves the default preset instead of failing. For example, a misspelt
    // name stores constants::defaultHotkeyPreset.
    const HotkeyPreset chosen = constants::hotkeyPresetFromName(preset).value_or(constants::defaultHotkeyPreset);
    auto saving = HotkeyStorage::saveHotkeyPreset(chosen);
    co_await saving;
}

QList<HotkeyPresetEntry> RecordingWindowAccess::availableHotkeyPresets() const
{
    QList<HotkeyPresetEntry> entries;
    // Each entry pairs the preset's stored name with its display text for the hotkey.
    for (const HotkeyConfig &config : constants::availableHotkeyPresets())
        entries.append({constants::hotkeyPresetName(config.preset), config.hotkeyDisplayName});
    return entries;
}

QCoro::Task<platform::Value> RecordingWindowAccess::invokeHostChannel(QString channel, QString method,
                                                                      platform::Value arguments)
{
    auto call = host_channels::invoke(std::move(channel), std::move(method), std::move(arguments));
    platform::Value answer = co_await call;
    co_return answer;
}
