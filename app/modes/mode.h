#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// One dictation mode: which engine, which languages, which instruction text and,
// for the on-device and user-provider engines, which model. Immutable; two modes
// are the same mode when their ids are equal.
struct Mode
{
    QString id;
    QString name;
    // "cloud", "local" or "custom"; the pipeline treats anything else as "cloud".
    QString transcriptionMode;
    // "auto" or a dictation language code.
    QString inputLanguage;
    // "same" or a dictation language code.
    QString outputLanguage;
    QString prompt;
    std::optional<QString> localModel;
    std::optional<QString> providerModelId;

    bool operator==(const Mode &other) const { return id == other.id; }

    // The stored and channel form: the six required keys always, the two
    // optional ones only when set.
    QVariantMap toJson() const;
    // Fails with an Exception when a required key is missing or not a string, or
    // an optional one is neither a string nor null. Reads the legacy key
    // "whisperModel" when "localModel" is absent or null.
    static Mode fromJson(const QVariantMap &json);

    // Compact JSON with the keys in field order.
    QByteArray toJsonText() const;
    static QByteArray listToJsonText(const QList<Mode> &modes);
    // Fails with an Exception unless the text is a JSON array of valid modes.
    static QList<Mode> listFromJsonText(const QByteArray &text);

    // For log lines: the identifying fields only, never the instruction text.
    QString toString() const;
};
