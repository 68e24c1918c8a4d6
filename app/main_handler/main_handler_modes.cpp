// Input devices and dictation modes.
#include "app/audio/input_device_manager.h"
#include "app/main_handler/handler_arguments.h"
#include "app/main_handler/main_handler.h"
#include "app/main_handler/main_window_access.h"
#include "app/modes/active_mode_manager.h"
#include "app/modes/mode_storage.h"
#include "app/support/channel_values.h"
#include "platform/exception.h"
#include "platform/log.h"

namespace {

// Only id and label cross the channel. The hash that setSelectedDevice builds is left out.
platform::Value deviceValue(const AudioDevice &device)
{
    return platform::ValueMap{{QStringLiteral("id"), device.id}, {QStringLiteral("label"), device.label}};
}

platform::ValueList modeList(const QList<Mode> &modes)
{
    platform::ValueList list;
    for (const Mode &mode : modes)
        list.append(mode.toJson());
    return list;
}

// Asks the main window to reload its modes. When MainWindowAccess::instance() is null the refresh
// is skipped and the caller still answers true.
QCoro::Task<> refreshRecordingPanel()
{
    if (MainWindowAccess *mainWindow = MainWindowAccess::instance()) {
        auto refresh = mainWindow->refreshModes();
        co_await refresh;
    }
}

// saveMode and updateMode: the argument checks and the panel refresh are the same.
QCoro::Task<platform::Value> storeMode(platform::Value arguments, std::function<QCoro::Task<>(Mode)> store)
{
    // An explicit null argument answers false with no console line, while a non-map argument is
    // also logged.
    if (channel_values::isNull(arguments))
        co_return false;
    const std::optional<platform::ValueMap> json = handler_arguments::map(arguments);
    if (!json) {
        platform::consoleLog(QStringLiteral("Unexpected argument type: ") + channel_values::typeName(arguments));
        co_return false;
    }
    // The mode is stored before the panel refresh, so the refresh sees the stored change. A
    // storage failure propagates to the caller and skips the refresh.
    auto stored = store(Mode::fromJson(*json));
    co_await stored;
    auto refresh = refreshRecordingPanel();
    co_await refresh;
    co_return true;
}

}

QCoro::Task<platform::Value> MainHandler::getSelectedDevice(platform::Value)
{
    InputDeviceManager &devices = InputDeviceManager::instance();
    auto load = devices.loadSelectedDevice();
    co_await load;
    // The settings show this answer as the choice: one that a server that has
    // just answered may still add is waited for, as the list waits for it.
    auto settled = devices.untilDevicesSettled();
    co_await settled;
    const std::optional<AudioDevice> selected = devices.getSelectedDevice();
    co_return selected ? deviceValue(*selected) : platform::Value();
}

QCoro::Task<platform::Value> MainHandler::setSelectedDevice(platform::Value arguments)
{
    // A null argument leaves device empty, and that empty choice is what gets saved.
    std::optional<AudioDevice> device;
    if (!channel_values::isNull(arguments)) {
        const std::optional<platform::ValueMap> map = handler_arguments::map(arguments);
        if (!map) {
            platform::consoleLog(QStringLiteral("Unexpected argument type: ") + channel_values::typeName(arguments));
            co_return false;
        }
        const QString id = channel_values::toText(map->value(QStringLiteral("id")), QStringLiteral("id"));
        const QString label = channel_values::toText(map->value(QStringLiteral("label")), QStringLiteral("label"));
        // The third field comes from generateDeviceHash(label), not from anything the caller
        // sends.
        device = AudioDevice{id, label, InputDeviceManager::generateDeviceHash(label)};
    }
    auto save = InputDeviceManager::instance().saveSelectedDevice(device);
    co_await save;
    co_return true;
}

QCoro::Task<platform::Value> MainHandler::getAvailableDevices(platform::Value)
{
    InputDeviceManager &devices = InputDeviceManager::instance();
    auto refresh = devices.refreshAvailableDevices();
    co_await refresh;
    // The settings turn a chosen device missing from the list into Auto: one
    // that a server that has just answered may still add is waited for.
    auto settled = devices.untilDevicesSettled();
    co_await settled;
    // An empty list would tell the settings that the chosen device is gone.
    if (devices.listingFailed())
        throw Exception(QStringLiteral("The input devices could not be listed"));
    platform::ValueList list;
    for (const AudioDevice &device : devices.availableDevices())
        list.append(deviceValue(device));
    co_return list;
}

QCoro::Task<platform::Value> MainHandler::getModes(platform::Value)
{
    auto stored = ModeStorage::getModes();
    const QList<Mode> modes = co_await stored;
    co_return modeList(modes);
}

QCoro::Task<platform::Value> MainHandler::saveMode(platform::Value arguments)
{
    auto answer = storeMode(arguments, &ModeStorage::saveMode);
    co_return co_await answer;
}

QCoro::Task<platform::Value> MainHandler::updateMode(platform::Value arguments)
{
    auto answer = storeMode(arguments, &ModeStorage::updateMode);
    co_return co_await answer;
}

QCoro::Task<platform::Value> MainHandler::deleteMode(platform::Value arguments)
{
    // A missing or null id answers false without touching storage.
    const std::optional<platform::ValueMap> map = handler_arguments::mapWithValue(arguments, QStringLiteral("id"));
    if (!map)
        co_return false;
    const QString id = channel_values::toText(map->value(QStringLiteral("id")), QStringLiteral("id"));
    auto deleted = ModeStorage::deleteMode(id);
    co_await deleted;
    auto refresh = refreshRecordingPanel();
    co_await refresh;
    co_return true;
}

QCoro::Task<platform::Value> MainHandler::getActiveMode(platform::Value)
{
    auto active = ActiveModeManager::getActiveMode();
    const Mode mode = co_await active;
    co_return mode.toJson();
}

QCoro::Task<platform::Value> MainHandler::setActiveMode(platform::Value arguments)
{
    const std::optional<platform::ValueMap> map = handler_arguments::mapWithValue(arguments, QStringLiteral("id"));
    if (!map)
        co_return false;
    auto stored = ModeStorage::getModes();
    const QList<Mode> modes = co_await stored;
    // With no modes there is nothing to fall back to, so this throws to the caller instead of
    // answering false.
    if (modes.isEmpty())
        throw Exception(QStringLiteral("There is no mode to make active"));
    const platform::Value id = map->value(QStringLiteral("id"));
    // An id that matches no mode, or that is not text, activates the first stored mode instead of
    // failing. For example, the number 42 as id picks modes.first().
    Mode chosen = modes.first();
    for (const Mode &mode : modes) {
        if (id.typeId() == QMetaType::QString && mode.id == id.toString()) {
            chosen = mode;
            break;
        }
    }
    // The whole chosen Mode is handed over, not only its id.
    auto activate = ActiveModeManager::setActiveMode(chosen);
    co_await activate;
    co_return true;
}

QCoro::Task<platform::Value> MainHandler::reorderModes(platform::Value arguments)
{
    const std::optional<platform::ValueMap> map = handler_arguments::mapWithValue(arguments, QStringLiteral("modes"));
    if (!map)
        co_return false;
    try {
        const platform::Value items = map->value(QStringLiteral("modes"));
        // A non-list value or any non-map item becomes an exception, so the single catch below
        // logs it and answers false. In that case nothing is stored, not even part of the list.
        if (items.typeId() != QMetaType::QVariantList)
            throw Exception(QStringLiteral("Invalid modes data type: ") + channel_values::typeName(items));
        QList<Mode> modes;
        for (const platform::Value &item : items.toList()) {
            if (!channel_values::isMap(item))
                throw Exception(QStringLiteral("Invalid mode data type: ") + channel_values::typeName(item));
            modes.append(Mode::fromJson(channel_values::toMap(item)));
        }
        // The modes reach storage in the order the caller sent them.
        auto reorder = ModeStorage::reorderModes(modes);
        co_await reorder;
        auto refresh = refreshRecordingPanel();
        co_await refresh;
    } catch (...) {
        handler_arguments::logFailure(QStringLiteral("Error reordering modes: "));
        co_return false;
    }
    co_return true;
}
