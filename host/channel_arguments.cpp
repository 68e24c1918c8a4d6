/*
 * These type tests look only at the stored metatype and never convert. A double holding 3.0 is a
 * number but not an integer, and the string "true" is not a bool.
 */
#include "host/channel_arguments.h"

namespace host::arguments {

platform::ValueMap asMap(const platform::Value &arguments)
{
    return arguments.typeId() == QMetaType::QVariantMap ? arguments.toMap() : platform::ValueMap();
}

bool isInteger(const platform::Value &value)
{
    return value.typeId() == QMetaType::LongLong;
}

bool isNumber(const platform::Value &value)
{
    return isInteger(value) || value.typeId() == QMetaType::Double;
}

bool isString(const platform::Value &value)
{
    return value.typeId() == QMetaType::QString;
}

bool isBool(const platform::Value &value)
{
    return value.typeId() == QMetaType::Bool;
}

// A value that is not a list, or any item that is not a string, gives nullopt. An empty list gives
// an empty QStringList.
std::optional<QStringList> stringList(const platform::Value &value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList strings;
    for (const platform::Value &item : value.toList()) {
        if (!isString(item))
            return std::nullopt;
        strings.append(item.toString());
    }
    return strings;
}

}
