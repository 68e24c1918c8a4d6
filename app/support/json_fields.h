#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Typed reads of the back-end's JSON replies. A missing or null key is empty;
// a value of another type fails with a text that names the key, never the value.
namespace jsonfields {

// The value when it is a whole number; empty otherwise.
std::optional<qint64> asInteger(const QJsonValue &value);

std::optional<qint64> integer(const QJsonObject &object, const QString &key);
std::optional<QString> text(const QJsonObject &object, const QString &key);

}
