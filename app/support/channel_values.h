#pragma once

#include "platform/value.h"

#include <QString>
#include <optional>

// Reading the values that arrive over a channel, whose kinds the receiver
// cannot trust.
namespace channel_values {

// A map of any key kind; other kinds of map are copied to text keys by toMap.
bool isMap(const platform::Value &value);
platform::ValueMap toMap(const platform::Value &value);
bool isNull(const platform::Value &value);

// The kind's name as a message shows it: "String", "int", "double", "bool",
// "List", "Map" or "Null".
QString typeName(const platform::Value &value);

// The value under `key`, or nothing when it is missing or null. A value of
// another kind throws Exception naming the key.
std::optional<bool> optionalBool(const platform::ValueMap &map, const QString &key);
std::optional<qint64> optionalInt(const platform::ValueMap &map, const QString &key);
std::optional<QString> optionalText(const platform::ValueMap &map, const QString &key);

// The value itself, which must be of that kind (null included: it throws).
bool toBool(const platform::Value &value, const QString &what);
qint64 toInt(const platform::Value &value, const QString &what);
QString toText(const platform::Value &value, const QString &what);

}
