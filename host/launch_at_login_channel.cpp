/*
 * Answers the "launch_at_startup" channel by forwarding its two methods to the Autostart backend
 * and awaiting each call. One method reports whether start at login is on, and the other switches
 * it from a boolean argument. Any other method throws NotImplementedException.
 */
#include "host/launch_at_login_channel.h"

#include "host/channel_arguments.h"
#include "platform/autostart.h"
#include "platform/platform_exception.h"

namespace host {

LaunchAtLoginChannel::LaunchAtLoginChannel(platform::BinaryMessenger *messenger,
                                           std::unique_ptr<platform::Autostart> autostart)
    : m_channel(QString::fromLatin1(channelName), messenger), m_autostart(std::move(autostart))
{
    m_channel.setMethodCallHandler([this](platform::MethodCall call) { return handleMethodCall(std::move(call)); });
}

LaunchAtLoginChannel::~LaunchAtLoginChannel()
{
    // Clears the handler so that no call arriving after destruction reaches the lambda, which
    // captures this.
    m_channel.setMethodCallHandler({});
}

QCoro::Task<platform::Value> LaunchAtLoginChannel::handleMethodCall(platform::MethodCall call)
{
    if (call.method == QLatin1String("launchAtStartupIsEnabled")) {
        const bool enabled = co_await m_autostart->isEnabled();
        co_return enabled;
    }
    if (call.method == QLatin1String("launchAtStartupSetEnabled")) {
        const platform::Value enabled = arguments::asMap(call.arguments).value(QStringLiteral("setEnabledValue"));
        // A missing or non-boolean setEnabledValue returns null without touching the autostart
        // setting.
        if (!arguments::isBool(enabled))
            co_return platform::Value();
        if (enabled.toBool())
            co_await m_autostart->enable();
        else
            co_await m_autostart->disable();
        co_return platform::Value();
    }
    throw platform::NotImplementedException(call.method);
}

}
