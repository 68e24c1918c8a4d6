#pragma once

#include "platform/method_channel.h"
#include "support/coro.h"

#include <QCoreApplication>
#include <QStringList>

namespace testsupport {

// The app logic's end of one host channel, as a test drives it: calls the
// host's methods and records the calls the host sends back.
class HostChannelClient
{
public:
    HostChannelClient(const QString &channel, platform::BinaryMessenger *messenger) : m_channel(channel, messenger)
    {
        m_channel.setHostCallHandler([this](platform::MethodCall call) -> QCoro::Task<platform::Value> {
            received.append(call.method);
            co_return platform::Value();
        });
    }

    platform::Value call(const QString &method, const platform::Value &arguments = {})
    {
        return runTask(m_channel.invokeMethod(method, arguments));
    }

    // Lets calls the host sent on earlier turns arrive.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QStringList received;

private:
    platform::MethodChannel m_channel;
};

}
