/*
 * Sends a method call to the main window's "app/main_handler" channel through the multi-window
 * facility and returns the reply.
 */
#include "app/settings/main_window_call.h"

#include "platform/multi_window.h"

QCoro::Task<platform::Value> callMainWindow(QString method, platform::Value arguments)
{
    auto call = platform::MultiWindow::instance().invokeMethod(platform::MultiWindow::mainWindowId,
                                                              QStringLiteral("app/main_handler"), method, arguments);
    co_return co_await call;
}
