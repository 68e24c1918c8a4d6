#pragma once

#include <QJsonValue>
#include <QVariant>

// Values that cross a method channel: null, bool, 64-bit int, double, string,
// list and string-keyed map. Ints and doubles stay distinct kinds.
namespace platform {

using Value = QVariant;
using ValueList = QVariantList;
using ValueMap = QVariantMap;

// True when the value and everything inside it is one of the codec's kinds.
bool isCodecValue(const Value &value);

// Brings a value to the codec's kinds: smaller ints become 64-bit ints, floats
// doubles. Throws std::invalid_argument for anything the codec cannot carry.
Value toCodecValue(const QVariant &value);

// JSON numbers without a fraction become ints, others doubles.
Value fromJson(const QJsonValue &json);
QJsonValue toJson(const Value &value);

}
