#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Compact JSON text whose object keys keep the order they were added in, for
// stored values whose bytes other versions and peers compare (QJsonObject sorts
// its keys). Strings are escaped as the stored format always had it: quote,
// backslash and control characters only; everything else stays UTF-8.
class OrderedJsonObject
{
public:
    OrderedJsonObject &add(const QString &key, const QString &value);
    OrderedJsonObject &add(const QString &key, bool value);
    OrderedJsonObject &add(const QString &key, qint64 value);
    OrderedJsonObject &addNull(const QString &key);

    QByteArray toJson() const;

private:
    OrderedJsonObject &addRaw(const QString &key, const QByteArray &json);

    QList<QByteArray> m_members;
};

QByteArray jsonStringLiteral(const QString &text);

// "[" + the elements joined by "," + "]".
QByteArray jsonArrayOf(const QList<QByteArray> &elements);
