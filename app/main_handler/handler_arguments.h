#pragma once

#include "platform/value.h"

#include <QString>
#include <optional>

// The argument checks of the inter-window handler. Rows differ: some treat a
// key whose value is null like a missing one, others only ask whether the key
// is there and let a null value fail the type check later.
namespace handler_arguments {

// The argument as a text-keyed map; nothing when it is absent or no map.
std::optional<platform::ValueMap> map(const platform::Value &arguments);
// The map when it holds `key` with a value other than null.
std::optional<platform::ValueMap> mapWithValue(const platform::Value &arguments, const QString &key);
// The map when it holds `key`, null or not.
std::optional<platform::ValueMap> mapWithKey(const platform::Value &arguments, const QString &key);

// Writes the console line `prefix` followed by the failure being handled.
void logFailure(const QString &prefix);

}
