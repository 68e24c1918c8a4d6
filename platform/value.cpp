/*
 * Converts between QVariants, JSON values and the codec's value kinds, each with a switch on the
 * kind that recurses into lists and maps. isCodecValue only checks, toCodecValue widens smaller
 * numbers and throws on anything else, fromJson splits JSON numbers into ints and doubles, and
 * toJson writes any unlisted kind as null.
 */
#include "platform/value.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>
#include <stdexcept>

namespace platform {

bool isCodecValue(const Value &value)
{
    switch (value.typeId()) {
    // An invalid QVariant counts as null, like an explicit nullptr.
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
        return true;
    case QMetaType::QVariantList:
        // One item outside the kinds fails the whole list, however deep it sits.
        for (const auto &item : value.toList())
            if (!isCodecValue(item))
                return false;
        return true;
    case QMetaType::QVariantMap:
        for (const auto &item : value.toMap())
            if (!isCodecValue(item))
                return false;
        return true;
    default:
        return false;
    }
}

Value toCodecValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return {};
    case QMetaType::Bool:
    case QMetaType::QString:
    case QMetaType::Double:
    case QMetaType::LongLong:
        return value;
    // Int 7 becomes LongLong 7; ULongLong is not listed here and reaches the throw.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
        return Value(value.toLongLong());
    case QMetaType::Float:
        return Value(value.toDouble());
    case QMetaType::QVariantList: {
        ValueList out;
        for (const auto &item : value.toList())
            out.append(toCodecValue(item));
        return out;
    }
    // A string list becomes a plain list of strings, which isCodecValue then accepts.
    case QMetaType::QStringList: {
        ValueList out;
        for (const auto &item : value.toStringList())
            out.append(item);
        return out;
    }
    case QMetaType::QVariantMap: {
        ValueMap out;
        const auto map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            out.insert(it.key(), toCodecValue(it.value()));
        return out;
    }
    default:
        // The message names the type, for example QByteArray.
        throw std::invalid_argument(std::string("value kind not carried by the codec: ") + value.typeName());
    }
}

Value fromJson(const QJsonValue &json)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        return json.toBool();
    case QJsonValue::Double: {
        const double d = json.toDouble();
        double whole;
        // Whole numbers inside the bound become ints: 3.0 gives int 3 and 2.5 stays a double, as
        // does a whole value at or past the bound. Infinity has a zero fraction but fails the
        // bound; NaN has a NaN fraction and fails the first test.
        if (std::modf(d, &whole) == 0.0 && std::abs(d) < 9007199254740992.0)
            return Value(static_cast<qint64>(d));
        return Value(d);
    }
    case QJsonValue::String:
        return json.toString();
    case QJsonValue::Array: {
        ValueList out;
        for (const auto &item : json.toArray())
            out.append(fromJson(item));
        return out;
    }
    case QJsonValue::Object: {
        ValueMap out;
        const auto object = json.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(it.key(), fromJson(it.value()));
        return out;
    }
    default:
        // Null and Undefined both become an invalid Value.
        return {};
    }
}

QJsonValue toJson(const Value &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QVariantList: {
        QJsonArray out;
        for (const auto &item : value.toList())
            out.append(toJson(item));
        return out;
    }
    case QMetaType::QVariantMap: {
        QJsonObject out;
        const auto map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            out.insert(it.key(), toJson(it.value()));
        return out;
    }
    default:
        // Any unlisted kind becomes JSON null, invalid and nullptr included; Int is one of them,
        // which toCodecValue turns into LongLong first.
        return QJsonValue::Null;
    }
}

}
