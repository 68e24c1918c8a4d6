#pragma once

#include "platform/value.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace platform {
class BinaryMessenger;
}

// The host serves its channels (hotkey, volume, window level, clipboard) on the
// main window's engine only. The app-side clients reach them through the
// messenger handed in here when the main window starts; until then, and in
// extra windows, every call fails as a channel that nobody serves.
namespace host_channels {

platform::BinaryMessenger *mainMessenger();
// Also hands the messenger to the volume controller.
void setMainMessenger(platform::BinaryMessenger *messenger);

// Throws MissingPluginException when no main messenger is set or the host does
// not serve the channel, PlatformException for the host's error answers.
QCoro::Task<platform::Value> invoke(QString channel, QString method, platform::Value arguments = {});
// Sends a call without waiting: its answer is ignored, a refusal or failure included.
void send(QString channel, QString method, platform::Value arguments = {});

}
