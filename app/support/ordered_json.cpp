/*
 * Builds JSON text by hand. Each add appends one encoded "key:value" member to a list, and toJson
 * joins the members in insertion order, so the same sequence of adds always gives the same bytes.
 * addRaw inserts its JSON unchanged.
 */
#include "app/support/ordered_json.h"

namespace {

char hexDigit(int value)
{
    // Only the low four bits are used, so callers can pass a shifted unit without masking it.
    return "0123456789abcdef"[value & 0xf];
}

void appendUnicodeEscape(QByteArray &out, char16_t unit)
{
    out += "\\u";
    out += hexDigit(unit >> 12);
    out += hexDigit(unit >> 8);
    out += hexDigit(unit >> 4);
    out += hexDigit(unit);
}

}

QByteArray jsonStringLiteral(const QString &text)
{
    QByteArray out;
    // The reserve covers the two quotes and one byte per unit; escapes and multi-byte UTF-8 simply
    // grow the array.
    out.reserve(text.size() + 2);
    out += '"';
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = text.at(i).unicode();
        switch (unit) {
        case u'"': out += "\\\""; continue;
        case u'\\': out += "\\\\"; continue;
        case u'\b': out += "\\b"; continue;
        case u'\f': out += "\\f"; continue;
        case u'\n': out += "\\n"; continue;
        case u'\r': out += "\\r"; continue;
        case u'\t': out += "\\t"; continue;
        default: break;
        }
        if (unit < 0x20) {
            appendUnicodeEscape(out, unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < length && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out += text.mid(i, 2).toUtf8();
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            // A lone surrogate has no UTF-8 form; the escape keeps it intact.
            appendUnicodeEscape(out, unit);
        } else {
            // Every other unit passes through as UTF-8, so non-ASCII text such as "é" stays
            // unescaped.
            out += QString(QChar(unit)).toUtf8();
        }
    }
    out += '"';
    return out;
}

QByteArray jsonArrayOf(const QList<QByteArray> &elements)
{
    return '[' + elements.join(',') + ']';
}

OrderedJsonObject &OrderedJsonObject::addRaw(const QString &key, const QByteArray &json)
{
    // Keys are not checked for duplicates; adding the same key twice writes it twice.
    m_members.append(jsonStringLiteral(key) + ':' + json);
    return *this;
}

OrderedJsonObject &OrderedJsonObject::add(const QString &key, const QString &value)
{
    return addRaw(key, jsonStringLiteral(value));
}

OrderedJsonObject &OrderedJsonObject::add(const QString &key, bool value)
{
    return addRaw(key, value ? QByteArrayLiteral("true") : QByteArrayLiteral("false"));
}

OrderedJsonObject &OrderedJsonObject::add(const QString &key, qint64 value)
{
    return addRaw(key, QByteArray::number(value));
}

OrderedJsonObject &OrderedJsonObject::addNull(const QString &key)
{
    return addRaw(key, QByteArrayLiteral("null"));
}

QByteArray OrderedJsonObject::toJson() const
{
    return '{' + m_members.join(',') + '}';
}
