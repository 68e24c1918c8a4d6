/*
 * Implements the argument checks: map() is the base check, and mapWithValue() and mapWithKey()
 * each filter its result by one key. The first rejects a key whose value is null, and the second
 * rejects only a missing key. logFailure() reads std::current_exception(), so it is meant to be
 * called from inside a catch block.
 */
#include "app/main_handler/handler_arguments.h"

#include "app/support/channel_values.h"
#include "platform/exception.h"
#include "platform/log.h"

namespace handler_arguments {

std::optional<platform::ValueMap> map(const platform::Value &arguments)
{
    if (!channel_values::isMap(arguments))
        return std::nullopt;
    return channel_values::toMap(arguments);
}

std::optional<platform::ValueMap> mapWithValue(const platform::Value &arguments, const QString &key)
{
    std::optional<platform::ValueMap> found = map(arguments);
    // The null test runs on found->value(key), so the key's absence and an explicit null are
    // judged by the same isNull check.
    if (!found || channel_values::isNull(found->value(key)))
        return std::nullopt;
    return found;
}

std::optional<platform::ValueMap> mapWithKey(const platform::Value &arguments, const QString &key)
{
    std::optional<platform::ValueMap> found = map(arguments);
    if (!found || !found->contains(key))
        return std::nullopt;
    return found;
}

void logFailure(const QString &prefix)
{
    platform::consoleLog(prefix + currentExceptionText(std::current_exception()));
}

}
