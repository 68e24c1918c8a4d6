// The recording window controller, the mode picker and the hotkey.
#include "app/main_handler/handler_arguments.h"
#include "app/main_handler/main_handler.h"
#include "app/main_handler/main_window_access.h"
#include "app/support/channel_values.h"
#include "platform/exception.h"
#include "platform/log.h"

namespace {

// Answered by getHotkeyPreset after a failure, and saved by setHotkeyPreset when the wanted preset
// is not among the available ones.
const QString fallbackPreset = QStringLiteral("fnCtrl");

// Null both when there is no main window and when the main window has no controller, so callers
// need only one check.
MainWindowAccess *controller()
{
    MainWindowAccess *mainWindow = MainWindowAccess::instance();
    return mainWindow && mainWindow->hasController() ? mainWindow : nullptr;
}

// Unlike controller(), this needs only the main window, not its controller.
MainWindowAccess &mainWindowOrThrow()
{
    MainWindowAccess *mainWindow = MainWindowAccess::instance();
    if (!mainWindow)
        throw Exception(QStringLiteral("The main window is not ready"));
    return *mainWindow;
}

// showLoginWindow and restartHotkeyListener need the controller and say so.
QCoro::Task<platform::Value> withRequiredController(std::function<QCoro::Task<>(MainWindowAccess &)> work,
                                                    QString failurePrefix)
{
    MainWindowAccess *found = controller();
    if (!found) {
        // The missing controller is logged and answered as false, with no exception.
        platform::consoleLog(QStringLiteral("RecordingWindowState instance not available"));
        co_return false;
    }
    try {
        auto done = work(*found);
        co_await done;
    } catch (...) {
        handler_arguments::logFailure(failurePrefix);
        co_return false;
    }
    co_return true;
}

// The picker's relays answer true also while there is no controller.
QCoro::Task<platform::Value> withOptionalController(std::function<QCoro::Task<>(MainWindowAccess &)> work,
                                                    QString failurePrefix)
{
    try {
        // Without a controller the work is skipped and the answer is still true. Only a failure of
        // the work answers false.
        if (MainWindowAccess *found = controller()) {
            auto done = work(*found);
            co_await done;
        }
    } catch (...) {
        handler_arguments::logFailure(failurePrefix);
        co_return false;
    }
    co_return true;
}

QCoro::Task<platform::Value> withPickerIndex(platform::Value arguments,
                                             std::function<QCoro::Task<>(MainWindowAccess &, qint64)> work,
                                             QString failurePrefix)
{
    // Both checks run first. A missing or null index and a missing controller each answer false
    // with no console line.
    const std::optional<platform::ValueMap> map = handler_arguments::mapWithValue(arguments, QStringLiteral("index"));
    MainWindowAccess *found = controller();
    if (!map || !found)
        co_return false;
    try {
        // The index is converted to a 64-bit integer and passed on without any range check here.
        const qint64 index = channel_values::toInt(map->value(QStringLiteral("index")), QStringLiteral("index"));
        auto done = work(*found, index);
        co_await done;
    } catch (...) {
        handler_arguments::logFailure(failurePrefix);
        co_return false;
    }
    co_return true;
}

}

QCoro::Task<platform::Value> MainHandler::showLoginWindow(platform::Value)
{
    auto answer = withRequiredController([](MainWindowAccess &window) { return window.showLoginWindow(); },
                                         QStringLiteral("Error showing login window: "));
    co_return co_await answer;
}

QCoro::Task<platform::Value> MainHandler::restartHotkeyListener(platform::Value)
{
    auto answer = withRequiredController([](MainWindowAccess &window) { return window.restartHotkeyListener(); },
                                         QStringLiteral("Error restarting hotkey listener: "));
    co_return co_await answer;
}

QCoro::Task<platform::Value> MainHandler::pickerDismissed(platform::Value)
{
    auto answer = withOptionalController([](MainWindowAccess &window) { return window.dismissPicker(); },
                                         QStringLiteral("Error handling pickerDismissed: "));
    co_return co_await answer;
}

QCoro::Task<platform::Value> MainHandler::pickerReady(platform::Value)
{
    auto answer = withOptionalController([](MainWindowAccess &window) { return window.onPickerReady(); },
                                         QStringLiteral("Error handling pickerReady: "));
    co_return co_await answer;
}

QCoro::Task<platform::Value> MainHandler::pickerIndexChanged(platform::Value arguments)
{
    auto answer = withPickerIndex(
        arguments, [](MainWindowAccess &window, qint64 index) { return window.updatePickerIndex(index); },
        QStringLiteral("Error handling pickerIndexChanged: "));
    co_return co_await answer;
}

QCoro::Task<platform::Value> MainHandler::pickerModeSelected(platform::Value arguments)
{
    auto answer = withPickerIndex(
        arguments, [](MainWindowAccess &window, qint64 index) { return window.selectPickerModeAndHide(index); },
        QStringLiteral("Error handling pickerModeSelected: "));
    co_return co_await answer;
}

QCoro::Task<platform::Value> MainHandler::getHotkeyPreset(platform::Value)
{
    try {
        // A missing main window throws into the catch below, which leads to the fallbackPreset
        // answer.
        auto load = mainWindowOrThrow().loadHotkeyPreset();
        co_return co_await load;
    } catch (...) {
        handler_arguments::logFailure(QStringLiteral("Error getting hotkey preset: "));
    }
    co_return fallbackPreset;
}

QCoro::Task<platform::Value> MainHandler::setHotkeyPreset(platform::Value arguments)
{
    // mapWithKey lets a null preset through, and the text conversion then decides whether it
    // fails.
    const std::optional<platform::ValueMap> map = handler_arguments::mapWithKey(arguments, QStringLiteral("preset"));
    if (!map)
        co_return false;
    try {
        const QString wanted = channel_values::toText(map->value(QStringLiteral("preset")), QStringLiteral("preset"));
        MainWindowAccess &mainWindow = mainWindowOrThrow();
        QString preset = fallbackPreset;
        // The loop keeps going after a match. A preset that is not offered is replaced by
        // fallbackPreset rather than rejected, so an unknown name saves fallbackPreset and still
        // answers true.
        for (const HotkeyPresetEntry &entry : mainWindow.availableHotkeyPresets()) {
            if (entry.preset == wanted)
                preset = wanted;
        }
        auto save = mainWindow.saveHotkeyPreset(preset);
        co_await save;
    } catch (...) {
        handler_arguments::logFailure(QStringLiteral("Error setting hotkey preset: "));
        co_return false;
    }
    co_return true;
}

QCoro::Task<platform::Value> MainHandler::getAvailableHotkeyPresets(platform::Value)
{
    platform::ValueList presets;
    try {
        // availableHotkeyPresets() is read directly, without any await.
        for (const HotkeyPresetEntry &entry : mainWindowOrThrow().availableHotkeyPresets())
            presets.append(platform::ValueMap{{QStringLiteral("preset"), entry.preset},
                                              {QStringLiteral("displayName"), entry.displayName}});
    } catch (...) {
        handler_arguments::logFailure(QStringLiteral("Error getting available hotkey presets: "));
        // Clearing drops whatever was already appended, so the answer is either the full list or
        // an empty one.
        presets.clear();
    }
    co_return presets;
}
