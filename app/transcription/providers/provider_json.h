#pragma once

#include "platform/exception.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Text that is not JSON, or a date or address that does not parse.
class FormatException : public Exception
{
public:
    using Exception::Exception;
    QString text() const override { return QStringLiteral("FormatException: ") + message(); }
};

// A JSON value of another kind than the one required.
class JsonTypeException : public Exception
{
public:
    using Exception::Exception;
    QString text() const override { return QStringLiteral("TypeError: ") + message(); }
};

// Strict readers of decoded JSON: a missing or mistyped value fails loudly
// instead of reading as an empty default.
namespace json {

QJsonValue decode(const QByteArray &text);
QJsonObject asObject(const QJsonValue &value, const QString &what);
QJsonArray asArray(const QJsonValue &value, const QString &what);

QString requireString(const QJsonObject &object, const QString &key);
// Absent or null gives none; another kind than a string fails.
std::optional<QString> optionalString(const QJsonObject &object, const QString &key);
// Absent or null gives false; another kind than a boolean fails.
bool optionalBool(const QJsonObject &object, const QString &key);

}
