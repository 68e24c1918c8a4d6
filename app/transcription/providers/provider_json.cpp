/*
 * Strict JSON helpers. decode turns bytes into one value, and the readers check each value's kind.
 * Bad text throws FormatException and a wrong kind throws JsonTypeException, whose message names
 * the kind found, the kind wanted and the field.
 */
#include "app/transcription/providers/provider_json.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace json {
namespace {

// Undefined, which object.value gives for an absent key, is reported as Null, so a missing field
// and a null one read the same in messages.
QString kindName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("Null");
    case QJsonValue::Bool:
        return QStringLiteral("bool");
    case QJsonValue::Double:
        return QStringLiteral("num");
    case QJsonValue::String:
        return QStringLiteral("String");
    case QJsonValue::Array:
        return QStringLiteral("List");
    case QJsonValue::Object:
        return QStringLiteral("Map");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("Null");
}

[[noreturn]] void throwWrongKind(const QJsonValue &value, const QString &wanted, const QString &what)
{
    // For example, a number under "name" read by requireString gives "type 'num' is not a subtype
    // of type 'String' (name)".
    throw JsonTypeException(
        QStringLiteral("type '%1' is not a subtype of type '%2' (%3)").arg(kindName(value), wanted, what));
}

}

QJsonValue decode(const QByteArray &text)
{
    // Wrapping lets a bare scalar ("1", "\"x\"") decode like any other JSON text.
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArrayLiteral("[") + text + QByteArrayLiteral("]"), &error);
    // The wrapped array must hold exactly one element. Text like "1,2" parses as two elements and
    // is refused with "not one value"; empty text parses as an empty array and is refused the same
    // way.
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        throw FormatException(QStringLiteral("Invalid JSON: ") + (error.error != QJsonParseError::NoError
                                                                      ? error.errorString()
                                                                      : QStringLiteral("not one value")));
    return document.array().first();
}

QJsonObject asObject(const QJsonValue &value, const QString &what)
{
    if (!value.isObject())
        throwWrongKind(value, QStringLiteral("Map"), what);
    return value.toObject();
}

QJsonArray asArray(const QJsonValue &value, const QString &what)
{
    if (!value.isArray())
        throwWrongKind(value, QStringLiteral("List"), what);
    return value.toArray();
}

// An absent key counts as the wrong kind here and is reported as Null.
QString requireString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        throwWrongKind(value, QStringLiteral("String"), key);
    return value.toString();
}

std::optional<QString> optionalString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throwWrongKind(value, QStringLiteral("String?"), key);
    return value.toString();
}

bool optionalBool(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return false;
    if (!value.isBool())
        throwWrongKind(value, QStringLiteral("bool?"), key);
    return value.toBool();
}

}
