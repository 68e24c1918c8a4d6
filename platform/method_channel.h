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
//
// A host channel carries calls both ways under one name: the app logic calls
// the handler that a host plug-in serves (`setHandler`, `call`), and the
// plug-in calls back the handler that the app logic installed for the host's
// calls on that channel (`setHostCallHandler`, `callFromHost`).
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

    void setHostCallHandler(const QString &channel, MethodHandler handler);
    // Throws MissingPluginException when the app logic handles no host calls
    // on the channel.
    QCoro::Task<Value> callFromHost(QString channel, MethodCall call);

private:
    QHash<QString, MethodHandler> m_handlers;
    QHash<QString, MethodHandler> m_hostCallHandlers;
};

// A named channel on one messenger, from the caller's or the server's side.
class MethodChannel
{
public:
    MethodChannel(QString name, BinaryMessenger *messenger);

    const QString &name() const { return m_name; }
    void setMethodCallHandler(MethodHandler handler);
    QCoro::Task<Value> invokeMethod(QString method, Value arguments = {});
    // The app logic's handler for the calls a host plug-in sends on this channel.
    void setHostCallHandler(MethodHandler handler);

private:
    QString m_name;
    BinaryMessenger *m_messenger;
};

// A host plug-in's end of a host channel: serves the app logic's calls and
// sends the plug-in's own calls (notifications) to the app logic.
class HostChannel
{
public:
    HostChannel(QString name, BinaryMessenger *messenger);

    const QString &name() const { return m_name; }
    void setMethodCallHandler(MethodHandler handler);
    QCoro::Task<Value> invokeMethod(QString method, Value arguments = {});

private:
    QString m_name;
    QPointer<BinaryMessenger> m_messenger;
};

}
