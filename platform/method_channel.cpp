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
    call.arguments = toCodecValue(call.arguments);

    QPointer<BinaryMessenger> self(this);
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await turn;

    if (!self || !self->m_handlers.contains(channel))
        throw MissingPluginException(call.method, channel);
    const MethodHandler handler = self->m_handlers.value(channel);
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
