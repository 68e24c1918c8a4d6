/*
 * Reads typed fields from JSON objects. Missing and null count as empty, and a present value of
 * another type throws.
 */
#include "app/support/json_fields.h"

#include "platform/exception.h"

#include <cmath>

namespace jsonfields {
namespace {

[[noreturn]] void wrongType(const QString &key, const char *expected)
{
    throw Exception(QStringLiteral("The reply's \"%1\" is not %2").arg(key, QLatin1String(expected)));
}

}

std::optional<qint64> asInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // JSON numbers arrive as doubles. 2.0 is accepted as 2, while 2.5, NaN, infinity and
    // magnitudes above 9e15 are refused, which keeps results within the range a double holds
    // exactly.
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 9.0e15)
        return std::nullopt;
    return value.toInteger(static_cast<qint64>(number));
}

std::optional<qint64> integer(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const std::optional<qint64> number = asInteger(value);
    if (!number)
        wrongType(key, "an integer");
    return number;
}

std::optional<QString> text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // A number is not accepted as text: a 5 under a text key throws.
    if (!value.isString())
        wrongType(key, "a text");
    return value.toString();
}

}
