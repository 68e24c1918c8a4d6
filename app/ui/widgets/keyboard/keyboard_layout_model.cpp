#include "app/ui/widgets/keyboard/keyboard_layout_model.h"

#include "platform/exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

// Geometry objects only place the keys that follow; the picture needs none of
// their values, but a value that is not a number means a broken file.
void checkGeometry(const QJsonObject &geometry)
{
    for (auto it = geometry.begin(); it != geometry.end(); ++it) {
        if (!it.value().isDouble())
            throw Exception(QStringLiteral("Geometry value \"%1\" is not a number").arg(it.key()));
    }
}

bool isLoneJsonValue(const QString &text)
{
    QJsonParseError error;
    QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
    return error.error == QJsonParseError::NoError;
}

}

void KeyboardLayoutModel::parseLayout(const QString &layoutText)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(layoutText.toUtf8(), &error);
    // A lone JSON value (a string, a number) is valid JSON but no layout.
    if (error.error != QJsonParseError::NoError && isLoneJsonValue(layoutText))
        throw Exception(QStringLiteral("Unknown keyboard layout format"));
    if (error.error != QJsonParseError::NoError)
        throw Exception(QStringLiteral("FormatException: ") + error.errorString());
    if (!document.isArray())
        throw Exception(QStringLiteral("Unknown keyboard layout format"));

    QJsonArray rows = document.array();
    if (!rows.isEmpty() && rows.first().isObject() && rows.first().toObject().contains(QLatin1String("name")))
        rows.removeFirst();
    for (const QJsonValue &row : rows) {
        if (!row.isArray())
            throw Exception(QStringLiteral("Keyboard row is not a list"));
        for (const QJsonValue &item : row.toArray()) {
            if (item.isString())
                keys.append(KeyData{item.toString()});
            else if (item.isObject())
                checkGeometry(item.toObject());
        }
    }
}
