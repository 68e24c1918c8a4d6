#pragma once

#include "platform/value.h"

#include <QString>
#include <stdexcept>

namespace platform {

// The error answer of a method channel: code, message and details.
class PlatformException : public std::runtime_error
{
public:
    PlatformException(QString code, QString message = {}, Value details = {})
        : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()),
          code(std::move(code)), message(std::move(message)), details(std::move(details))
    {
    }

    QString code;
    QString message;
    Value details;
};

// The channel exists but its handler does not know the method.
class NotImplementedException : public std::runtime_error
{
public:
    explicit NotImplementedException(const QString &method)
        : std::runtime_error(("No implementation found for method " + method).toStdString())
    {
    }
};

// Nobody serves the channel on this engine.
class MissingPluginException : public std::runtime_error
{
public:
    MissingPluginException(const QString &method, const QString &channel)
        : std::runtime_error(("No implementation found for method " + method + " on channel " + channel).toStdString())
    {
    }
};

}
