/*
 * Converts modes between the struct, the QVariantMap form used in storage and on channels, and
 * compact JSON text. Reading checks the type of each key and throws an Exception that names the
 * key, so a bad stored list never yields a half-filled mode. Writing leaves out unset optional
 * keys. Reading takes the legacy model key as a fallback.
 */
#include "app/modes/mode.h"

#include "app/support/ordered_json.h"
#include "platform/exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

const QString idKey = QStringLiteral("id");
const QString nameKey = QStringLiteral("name");
const QString transcriptionModeKey = QStringLiteral("transcriptionMode");
const QString inputLanguageKey = QStringLiteral("inputLanguage");
const QString outputLanguageKey = QStringLiteral("outputLanguage");
const QString promptKey = QStringLiteral("prompt");
const QString localModelKey = QStringLiteral("localModel");
const QString providerModelIdKey = QStringLiteral("providerModelId");
// Written by earlier versions in place of "localModel".
const QString legacyLocalModelKey = QStringLiteral("whisperModel");

// A missing key (an invalid variant), a null variant and a nullptr-typed value all count as
// absent, so null and an omitted key read the same.
bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull() || value.typeId() == QMetaType::Nullptr;
}

// A missing key gives an invalid QVariant, whose type is not QString, so absence and a wrong type
// fail the same way; numbers are never converted to text.
QString requiredString(const QVariantMap &json, const QString &key)
{
    const QVariant value = json.value(key);
    if (value.typeId() != QMetaType::QString)
        throw Exception(QStringLiteral("Invalid mode: \"%1\" must be a string").arg(key));
    return value.toString();
}

// Null or absent gives nullopt; any other non-string value, such as a number or a bool, throws.
std::optional<QString> optionalString(const QVariantMap &json, const QString &key)
{
    const QVariant value = json.value(key);
    if (isNull(value))
        return std::nullopt;
    if (value.typeId() != QMetaType::QString)
        throw Exception(QStringLiteral("Invalid mode: \"%1\" must be a string or null").arg(key));
    return value.toString();
}

}

QVariantMap Mode::toJson() const
{
    QVariantMap json{
        {idKey, id},
        {nameKey, name},
        {transcriptionModeKey, transcriptionMode},
        {inputLanguageKey, inputLanguage},
        {outputLanguageKey, outputLanguage},
        {promptKey, prompt},
    };
    if (localModel)
        json.insert(localModelKey, *localModel);
    if (providerModelId)
        json.insert(providerModelIdKey, *providerModelId);
    return json;
}

Mode Mode::fromJson(const QVariantMap &json)
{
    Mode mode;
    mode.id = requiredString(json, idKey);
    mode.name = requiredString(json, nameKey);
    mode.transcriptionMode = requiredString(json, transcriptionModeKey);
    mode.inputLanguage = requiredString(json, inputLanguageKey);
    mode.outputLanguage = requiredString(json, outputLanguageKey);
    mode.prompt = requiredString(json, promptKey);
    mode.localModel = optionalString(json, localModelKey);
    // A null "localModel" also falls through to the legacy key, so {"localModel": null,
    // "whisperModel": "base"} reads as localModel "base".
    if (!mode.localModel)
        mode.localModel = optionalString(json, legacyLocalModelKey);
    mode.providerModelId = optionalString(json, providerModelIdKey);
    return mode;
}

// Builds the text through OrderedJsonObject rather than toJson's QVariantMap, which sorts its
// keys, so the output keeps field order.
QByteArray Mode::toJsonText() const
{
    OrderedJsonObject json;
    json.add(idKey, id)
        .add(nameKey, name)
        .add(transcriptionModeKey, transcriptionMode)
        .add(inputLanguageKey, inputLanguage)
        .add(outputLanguageKey, outputLanguage)
        .add(promptKey, prompt);
    if (localModel)
        json.add(localModelKey, *localModel);
    if (providerModelId)
        json.add(providerModelIdKey, *providerModelId);
    return json.toJson();
}

QByteArray Mode::listToJsonText(const QList<Mode> &modes)
{
    QList<QByteArray> elements;
    elements.reserve(modes.size());
    for (const Mode &mode : modes)
        elements.append(mode.toJsonText());
    return jsonArrayOf(elements);
}

QList<Mode> Mode::listFromJsonText(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // A parse error throws before any element is read. An empty array is valid and gives an empty
    // list, which getModes then replaces with the default mode.
    if (error.error != QJsonParseError::NoError)
        throw Exception(QStringLiteral("Invalid mode list: ") + error.errorString());
    if (!document.isArray())
        throw Exception(QStringLiteral("Invalid mode list: not a JSON array"));
    QList<Mode> modes;
    const QJsonArray array = document.array();
    modes.reserve(array.size());
    for (const QJsonValue &element : array) {
        // A single non-object element, such as a number, fails the whole list instead of being
        // skipped.
        if (!element.isObject())
            throw Exception(QStringLiteral("Invalid mode list: an element is not an object"));
        modes.append(fromJson(element.toObject().toVariantMap()));
    }
    return modes;
}

QString Mode::toString() const
{
    return QStringLiteral("Mode(id: %1, name: %2, transcriptionMode: %3, inputLanguage: %4, outputLanguage: %5)")
        .arg(id, name, transcriptionMode, inputLanguage, outputLanguage);
}
