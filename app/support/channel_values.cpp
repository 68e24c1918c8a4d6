/*
 * Checks the kind of each value received over a channel before converting it, so a value of the
 * wrong kind throws an Exception naming the field and the kind instead of converting loosely. The
 * optional readers treat null as absent and use the same strict converters for everything else.
 */
#include "app/support/channel_values.h"

#include "platform/exception.h"

namespace channel_values {

namespace {

Exception wrongKind(const QString &what, const platform::Value &value)
{
    // For a field "enabled" holding text, the message reads "enabled has the wrong type: String".
    return Exception(QStringLiteral("%1 has the wrong type: %2").arg(what, typeName(value)));
}

}

bool isMap(const platform::Value &value)
{
    const int type = value.typeId();
    return type == QMetaType::QVariantMap || type == QMetaType::QVariantHash;
}

platform::ValueMap toMap(const platform::Value &value)
{
    // A hash is copied entry by entry, so callers get the same map type whichever of the two map
    // kinds arrived. Any other value is left to QVariant::toMap.
    if (value.typeId() == QMetaType::QVariantHash) {
        const QVariantHash hash = value.toHash();
        platform::ValueMap map;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    return value.toMap();
}

bool isNull(const platform::Value &value)
{
    // A value counts as null whether it is invalid or holds a null.
    return !value.isValid() || value.isNull();
}

QString typeName(const platform::Value &value)
{
    if (isNull(value))
        return QStringLiteral("Null");
    switch (value.typeId()) {
    case QMetaType::QString:
        return QStringLiteral("String");
    case QMetaType::Bool:
        return QStringLiteral("bool");
    case QMetaType::Int:
    // Int and LongLong share the name "int", just as toInt accepts both.
    case QMetaType::LongLong:
        return QStringLiteral("int");
    case QMetaType::Double:
        return QStringLiteral("double");
    case QMetaType::QVariantList:
        return QStringLiteral("List");
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return QStringLiteral("Map");
    default:
        // Any other kind shows Qt's own type name.
        return QString::fromLatin1(value.typeName());
    }
}

bool toBool(const platform::Value &value, const QString &what)
{
    if (value.typeId() != QMetaType::Bool)
        throw wrongKind(what, value);
    return value.toBool();
}

qint64 toInt(const platform::Value &value, const QString &what)
{
    const int type = value.typeId();
    // A double is refused, even a whole one such as 3.0; it is never truncated.
    if (type != QMetaType::LongLong && type != QMetaType::Int)
        throw wrongKind(what, value);
    return value.toLongLong();
}

QString toText(const platform::Value &value, const QString &what)
{
    if (value.typeId() != QMetaType::QString)
        throw wrongKind(what, value);
    return value.toString();
}

std::optional<bool> optionalBool(const platform::ValueMap &map, const QString &key)
{
    const platform::Value value = map.value(key);
    // Null is checked before the strict conversion, because toBool would throw on it.
    if (isNull(value))
        return std::nullopt;
    return toBool(value, key);
}

std::optional<qint64> optionalInt(const platform::ValueMap &map, const QString &key)
{
    const platform::Value value = map.value(key);
    if (isNull(value))
        return std::nullopt;
    return toInt(value, key);
}

std::optional<QString> optionalText(const platform::ValueMap &map, const QString &key)
{
    const platform::Value value = map.value(key);
    if (isNull(value))
        return std::nullopt;
    return toText(value, key);
}

}
