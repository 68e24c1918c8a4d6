/*
 * Routes method calls by channel name between an engine's app logic and its host plug-ins.
 * BinaryMessenger keeps two handler tables: one for calls into plug-ins and one for the plug-ins'
 * calls back to the app logic. Both call paths go through deliver, which converts the arguments to
 * the codec's kinds, waits one event-loop turn, then looks up the handler and converts its answer.
 * MethodChannel and HostChannel only bind a channel name to a messenger and forward to it.
 */
#include "platform/method_channel.h"

#include "platform/platform_exception.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>

namespace platform {

void BinaryMessenger::setHandler(const QString &channel, MethodHandler handler)
{
    // An empty handler clears the channel rather than storing a callable that would throw
    // std::bad_function_call when invoked.
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

void BinaryMessenger::removeHandler(const QString &channel)
{
    m_handlers.remove(channel);
}

bool BinaryMessenger::hasHandler(const QString &channel) const
{
    return m_handlers.contains(channel);
}

namespace {

// Delivers a call on a later turn of the event loop to the handler that the
// table holds for the channel then.
QCoro::Task<Value> deliver(QPointer<BinaryMessenger> messenger, QHash<QString, MethodHandler> BinaryMessenger::*table,
                           QString channel, MethodCall call)
{
    call.arguments = toCodecValue(call.arguments);

    // Awaiting a zero-interval single-shot timer suspends the coroutine until the event loop runs
    // again, so a handler never runs inside its caller's stack.
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await turn;

    // The lookup comes after the wait. A handler set or removed in the meantime decides the
    // outcome, and a messenger destroyed meanwhile leaves the QPointer null, which is reported as
    // a missing plug-in.
    if (!messenger || !((*messenger).*table).contains(channel))
        throw MissingPluginException(call.method, channel);
    // The handler is copied out, so it may replace or remove its own table entry while it runs.
    const MethodHandler handler = ((*messenger).*table).value(channel);
    QCoro::Task<Value> pending = handler(std::move(call));
    const Value answer = co_await pending;
    co_return toCodecValue(answer);
}

}

QCoro::Task<Value> BinaryMessenger::call(QString channel, MethodCall call)
{
    // The pointer-to-member lets one delivery routine serve both directions.
    return deliver(this, &BinaryMessenger::m_handlers, std::move(channel), std::move(call));
}

void BinaryMessenger::setHostCallHandler(const QString &channel, MethodHandler handler)
{
    if (handler)
        m_hostCallHandlers.insert(channel, std::move(handler));
    else
        m_hostCallHandlers.remove(channel);
}

QCoro::Task<Value> BinaryMessenger::callFromHost(QString channel, MethodCall call)
{
    return deliver(this, &BinaryMessenger::m_hostCallHandlers, std::move(channel), std::move(call));
}

MethodChannel::MethodChannel(QString name, BinaryMessenger *messenger)
    : m_name(std::move(name)), m_messenger(messenger)
{
}

void MethodChannel::setMethodCallHandler(MethodHandler handler)
{
    // The messenger is held by a raw pointer, so it must outlive this channel.
    m_messenger->setHandler(m_name, std::move(handler));
}

void MethodChannel::setHostCallHandler(MethodHandler handler)
{
    m_messenger->setHostCallHandler(m_name, std::move(handler));
}

QCoro::Task<Value> MethodChannel::invokeMethod(QString method, Value arguments)
{
    MethodCall call{std::move(method), std::move(arguments)};
    QCoro::Task<Value> pending = m_messenger->call(m_name, std::move(call));
    Value answer = co_await pending;
    co_return answer;
}

HostChannel::HostChannel(QString name, BinaryMessenger *messenger) : m_name(std::move(name)), m_messenger(messenger)
{
}

void HostChannel::setMethodCallHandler(MethodHandler handler)
{
    // The messenger is held through a QPointer. Once the messenger is destroyed, registering does
    // nothing and invoking throws MissingPluginException.
    if (m_messenger)
        m_messenger->setHandler(m_name, std::move(handler));
}

QCoro::Task<Value> HostChannel::invokeMethod(QString method, Value arguments)
{
    if (!m_messenger)
        throw MissingPluginException(method, m_name);
    MethodCall call{std::move(method), std::move(arguments)};
    QCoro::Task<Value> pending = m_messenger->callFromHost(m_name, std::move(call));
    Value answer = co_await pending;
    co_return answer;
}

}
