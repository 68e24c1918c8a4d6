#include "platform/method_channel.h"

#include "platform/platform_exception.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>

namespace platform {

void BinaryMessenger::setHandler(const QString &channel, MethodHandler handler)
{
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

QCoro::Task<Value> BinaryMessenger::call(QString channel, MethodCall call)
{
    return deliver(this, &BinaryMessenger::m_handlers, std::move(channel), std::move(call));
}

void BinaryMessenger::setAppHandler(const QString &channel, MethodHandler handler)
{
    if (handler)
        m_appHandlers.insert(channel, std::move(handler));
    else
        m_appHandlers.remove(channel);
}

bool BinaryMessenger::hasAppHandler(const QString &channel) const
{
    return m_appHandlers.contains(channel);
}

QCoro::Task<Value> BinaryMessenger::callApp(QString channel, MethodCall call)
{
    return deliver(this, &BinaryMessenger::m_appHandlers, std::move(channel), std::move(call));
}

QCoro::Task<Value> BinaryMessenger::deliver(QPointer<BinaryMessenger> self, QHash<QString, MethodHandler> BinaryMessenger::*table,
                                            QString channel, MethodCall call)
{
    call.arguments = toCodecValue(call.arguments);

    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await turn;

    if (!self || !((*self).*table).contains(channel))
        throw MissingPluginException(call.method, channel);
    const MethodHandler handler = ((*self).*table).value(channel);
    QCoro::Task<Value> pending = handler(std::move(call));
    const Value answer = co_await pending;
    co_return toCodecValue(answer);
}

MethodChannel::MethodChannel(QString name, BinaryMessenger *messenger)
    : m_name(std::move(name)), m_messenger(messenger)
{
}

void MethodChannel::setMethodCallHandler(MethodHandler handler)
{
    m_messenger->setHandler(m_name, std::move(handler));
}

QCoro::Task<Value> MethodChannel::invokeMethod(QString method, Value arguments)
{
    MethodCall call{std::move(method), std::move(arguments)};
    QCoro::Task<Value> pending = m_messenger->call(m_name, std::move(call));
    Value answer = co_await pending;
    co_return answer;
}

}
