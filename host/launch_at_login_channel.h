/*
 * Declares a channel object that registers its handler on construction and clears it on
 * destruction; it owns the Autostart backend that its method calls await.
 */
#pragma once

#include "platform/method_channel.h"

#include <memory>

namespace platform {
class Autostart;
}

namespace host {

// "launch_at_startup": whether the program starts at login, and switching it.
class LaunchAtLoginChannel
{
public:
    static constexpr const char *channelName = "launch_at_startup";

    LaunchAtLoginChannel(platform::BinaryMessenger *messenger, std::unique_ptr<platform::Autostart> autostart);
    ~LaunchAtLoginChannel();

    QCoro::Task<platform::Value> handleMethodCall(platform::MethodCall call);

private:
    platform::HostChannel m_channel;
    std::unique_ptr<platform::Autostart> m_autostart;
};

}
