#pragma once

#include "platform/value.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace platform {

struct MethodCall
{
    QString method;
    Value arguments;
};

// A handler answers with a value, throws PlatformException for an error answer,
// or NotImplementedException for a method it does not know.
using MethodHandler = std::function<QCoro::Task<Value>(MethodCall)>;

// One engine's channel endpoints. A call is delivered on a later turn of the
// event loop, as it would be across a real engine boundary, and its arguments
// and answer are checked against the codec's kinds.
class BinaryMessenger : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void setHandler(const QString &channel, MethodHandler handler);
    void removeHandler(const QString &channel);
    bool hasHandler(const QString &channel) const;

    // Throws MissingPluginException when nobody serves the channel.
    QCoro::Task<Value> call(QString channel, MethodCall call);

    // The other direction of a channel: the app logic's handler for the calls
    // the host sends back on it ("onShortPress" on the channel whose
    // "startListening" the host serves). Kept apart from the handlers above,
    // which answer the app logic's own calls.
    void setAppHandler(const QString &channel, MethodHandler handler);
    bool hasAppHandler(const QString &channel) const;
    // Throws MissingPluginException when the app logic does not listen.
    QCoro::Task<Value> callApp(QString channel, MethodCall call);

private:
    static QCoro::Task<Value> deliver(QPointer<BinaryMessenger> self, QHash<QString, MethodHandler> BinaryMessenger::*table,
                                      QString channel, MethodCall call);

    QHash<QString, MethodHandler> m_handlers;
    QHash<QString, MethodHandler> m_appHandlers;
};

// A named channel on one messenger, from the caller's or the server's side.
class MethodChannel
{
public:
    MethodChannel(QString name, BinaryMessenger *messenger);

    const QString &name() const { return m_name; }
    void setMethodCallHandler(MethodHandler handler);
    QCoro::Task<Value> invokeMethod(QString method, Value arguments = {});

private:
    QString m_name;
    BinaryMessenger *m_messenger;
};

}
