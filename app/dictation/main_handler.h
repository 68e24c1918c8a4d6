#pragma once

#include "platform/method_channel.h"

// The main window's handler of "app/main_handler": requests from extra windows
// and the settings' proxies. A method it does not know answers null.
namespace callbacks {
QCoro::Task<platform::Value> handleMethodCallback(platform::MethodCall call);
}
