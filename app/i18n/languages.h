#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The languages a dictation mode can name as its input or output language: a
// fixed table of codes with English names, plus "auto" (let the engine detect
// the language) and "same" (no translation).
namespace languages {

struct LanguageEntry
{
    QString code;
    QString name;

    bool operator==(const LanguageEntry &) const = default;
};

inline const QString autoDetectCode = QStringLiteral("auto");
inline const QString sameLanguageCode = QStringLiteral("same");

// The 47 table entries in table order; names are English in every interface language.
const QList<LanguageEntry> &dictationLanguageTable();

// "auto" and "same" with their texts in the current interface language, then the
// 47 table entries in table order; built anew at each call.
QList<LanguageEntry> supportedLanguages();

// The 47 table codes in table order, without "auto" and "same".
const QStringList &allLanguageCodes();

// A new list with the same entries sorted by display name in plain character
// order (upper case before lower case); the given list is left as it is.
QList<LanguageEntry> sortLanguageEntriesByName(const QList<LanguageEntry> &entries);

}
