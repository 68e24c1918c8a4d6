#pragma once

#include "app/ui/host_window_requests.h"
#include "platform/method_channel.h"

#include <QStringList>
#include <memory>

namespace fakes {

// The host's window-level and clipboard channels on a real messenger: records
// every call as "<channel>.<method>" and answers the accessibility questions
// with `accessibilityAnswer`. Installed as the shared requests while it lives.
class FakeHostWindowChannels
{
public:
    FakeHostWindowChannels()
    {
        for (const char *channel : {HostWindowRequests::windowLevelChannel, HostWindowRequests::clipboardChannel}) {
            const QString name = QString::fromLatin1(channel);
            platform::MethodChannel(name, &messenger).setMethodCallHandler([this, name](platform::MethodCall call) -> QCoro::Task<platform::Value> {
                calls.append(name + QLatin1Char('.') + call.method);
                arguments.append(call.arguments);
                co_return name == QLatin1String(HostWindowRequests::clipboardChannel) ? accessibilityAnswer : platform::Value();
            });
        }
        HostWindowRequests::setInstance(std::make_unique<HostWindowRequests>(&messenger));
    }
    ~FakeHostWindowChannels() { HostWindowRequests::setInstance(nullptr); }

    platform::BinaryMessenger messenger;
    QStringList calls;
    QList<platform::Value> arguments;
    platform::Value accessibilityAnswer = false;
};

}
