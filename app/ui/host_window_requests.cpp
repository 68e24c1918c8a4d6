/*
 * Sends method calls to the host over the messenger held by a process-wide instance, which is
 * created lazily without a messenger unless setInstance gives one. Each call builds a fresh
 * MethodChannel on the window-level or clipboard channel. send starts a call and drops every
 * error, while callClipboardService awaits the answer and passes failures on.
 */
#include "app/ui/host_window_requests.h"

#include "platform/method_channel.h"
#include "platform/platform_exception.h"

namespace {

// The instance instance() creates on demand and setInstance replaces.
std::unique_ptr<HostWindowRequests> &shared()
{
    static std::unique_ptr<HostWindowRequests> requests;
    return requests;
}

QCoro::Task<platform::Value> invoke(platform::BinaryMessenger *messenger, QString channel, QString method,
                                    platform::Value arguments)
{
    // A messenger never given, or one already destroyed (the QPointer then reads null), fails
    // before any channel is built.
    if (!messenger)
        throw platform::MissingPluginException(method, channel);
    platform::MethodChannel target(std::move(channel), messenger);
    auto call = target.invokeMethod(std::move(method), std::move(arguments));
    co_return co_await call;
}

}

HostWindowRequests::HostWindowRequests(platform::BinaryMessenger *messenger) : m_messenger(messenger) {}

HostWindowRequests &HostWindowRequests::instance()
{
    if (!shared())
        shared() = std::make_unique<HostWindowRequests>();
    return *shared();
}

void HostWindowRequests::setInstance(std::unique_ptr<HostWindowRequests> requests)
{
    shared() = std::move(requests);
}

void HostWindowRequests::setWindowAsRegular()
{
    send(QStringLiteral("releaseFloating"));
}

void HostWindowRequests::showInDock()
{
    send(QStringLiteral("setActivationPolicy"), platform::ValueMap{{QStringLiteral("policy"), QStringLiteral("regular")}});
}

QCoro::Task<platform::Value> HostWindowRequests::callClipboardService(QString method)
{
    auto call = invoke(m_messenger, QString::fromLatin1(clipboardChannel), std::move(method), {});
    co_return co_await call;
}

void HostWindowRequests::send(QString method, platform::Value arguments)
{
    // A coroutine called at once that takes the messenger, method and arguments by value, so
    // nothing in it refers to this object or to send's parameters after send returns.
    [](platform::BinaryMessenger *messenger, QString method, platform::Value arguments) -> QCoro::Task<> {
        try {
            auto call = invoke(messenger, QString::fromLatin1(windowLevelChannel), std::move(method), std::move(arguments));
            co_await call;
        } catch (...) {
        }
    }(m_messenger, std::move(method), std::move(arguments));
}
