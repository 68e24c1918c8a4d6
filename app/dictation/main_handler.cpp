/*
 * Answers method calls that reach the main window through its channel. A hotkey listener restart
 * goes to the recording window state and answers false, with the cause logged, when there is no
 * such state or the restart throws. A request for the application support folder answers its path.
 * Any other method answers an empty value.
 */
#include "app/dictation/main_handler.h"

#include "app/dictation/recording_window_state.h"
#include "platform/exception.h"
#include "platform/folders.h"
#include "platform/log.h"

namespace callbacks {

QCoro::Task<platform::Value> handleMethodCallback(platform::MethodCall call)
{
    if (call.method == QStringLiteral("restartHotkeyListener")) {
        RecordingWindowState *controller = RecordingWindowState::instance();
        if (!controller) {
            platform::consoleLog(QStringLiteral("RecordingWindowState instance not available"));
            co_return false;
        }
        try {
            co_await controller->restartHotkeyListener();
        } catch (...) {
            platform::consoleLog(QStringLiteral("Error restarting hotkey listener: ")
                                 + currentExceptionText(std::current_exception()));
            co_return false;
        }
        co_return true;
    }
    if (call.method == QStringLiteral("getApplicationSupportDirectory")) {
        try {
            co_return platform::Value(platform::folders::applicationSupport());
        } catch (...) {
            platform::consoleLog(QStringLiteral("Error getting application support directory: ")
                                 + currentExceptionText(std::current_exception()));
            // Rethrown after logging, so the caller sees the failure instead of an empty answer.
            throw;
        }
    }
    co_return platform::Value();
}

}
