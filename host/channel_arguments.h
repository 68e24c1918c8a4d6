#pragma once

#include "platform/value.h"

#include <QStringList>
#include <optional>

// Reading the arguments of a host channel call: every plug-in decides on its
// own what a missing or mistyped value means, these only tell the kinds apart.
namespace host::arguments {

// The arguments as a map; absent arguments or anything else count as empty.
platform::ValueMap asMap(const platform::Value &arguments);

bool isInteger(const platform::Value &value);
// An integer or a floating-point number.
bool isNumber(const platform::Value &value);
bool isString(const platform::Value &value);
bool isBool(const platform::Value &value);
// The strings of a list that holds nothing but strings.
std::optional<QStringList> stringList(const platform::Value &value);

}
