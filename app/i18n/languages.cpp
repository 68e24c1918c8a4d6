/*
 * Builds the dictation language lists from one static table of codes and English names. The other
 * lists derive from it: the table with the two special codes placed first, the bare codes, and a
 * copy sorted by name.
 */
#include "app/i18n/languages.h"

#include "app/i18n/current_translations.h"

#include <algorithm>

namespace languages {

const QList<LanguageEntry> &dictationLanguageTable()
{
    // A function-local static, built on the first call and shared by every later call. Its order
    // here is the table order that the other functions keep.
    static const QList<LanguageEntry> table{
        {QStringLiteral("ar"), QStringLiteral("Arabic")},
        {QStringLiteral("eu"), QStringLiteral("Basque")},
        {QStringLiteral("be"), QStringLiteral("Belarusian")},
        {QStringLiteral("bg"), QStringLiteral("Bulgarian")},
        {QStringLiteral("ca"), QStringLiteral("Catalan")},
        {QStringLiteral("zh"), QStringLiteral("Chinese")},
        {QStringLiteral("hr"), QStringLiteral("Croatian")},
        {QStringLiteral("cs"), QStringLiteral("Czech")},
        {QStringLiteral("da"), QStringLiteral("Danish")},
        {QStringLiteral("nl"), QStringLiteral("Dutch")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("et"), QStringLiteral("Estonian")},
        {QStringLiteral("fi"), QStringLiteral("Finnish")},
        {QStringLiteral("fr"), QStringLiteral("French")},
        {QStringLiteral("gl"), QStringLiteral("Galician")},
        {QStringLiteral("de"), QStringLiteral("German")},
        {QStringLiteral("el"), QStringLiteral("Greek")},
        {QStringLiteral("he"), QStringLiteral("Hebrew")},
        {QStringLiteral("hu"), QStringLiteral("Hungarian")},
        {QStringLiteral("is"), QStringLiteral("Icelandic")},
        {QStringLiteral("id"), QStringLiteral("Indonesian")},
        {QStringLiteral("ga"), QStringLiteral("Irish")},
        {QStringLiteral("it"), QStringLiteral("Italian")},
        {QStringLiteral("ja"), QStringLiteral("Japanese")},
        {QStringLiteral("ko"), QStringLiteral("Korean")},
        {QStringLiteral("lv"), QStringLiteral("Latvian")},
        {QStringLiteral("lt"), QStringLiteral("Lithuanian")},
        {QStringLiteral("lb"), QStringLiteral("Luxembourgish")},
        {QStringLiteral("mk"), QStringLiteral("Macedonian")},
        {QStringLiteral("ms"), QStringLiteral("Malay")},
        {QStringLiteral("mt"), QStringLiteral("Maltese")},
        {QStringLiteral("no"), QStringLiteral("Norwegian")},
        {QStringLiteral("pl"), QStringLiteral("Polish")},
        {QStringLiteral("pt"), QStringLiteral("Portuguese")},
        {QStringLiteral("ro"), QStringLiteral("Romanian")},
        {QStringLiteral("ru"), QStringLiteral("Russian")},
        {QStringLiteral("sk"), QStringLiteral("Slovak")},
        {QStringLiteral("sl"), QStringLiteral("Slovenian")},
        {QStringLiteral("sr"), QStringLiteral("Serbian")},
        {QStringLiteral("es"), QStringLiteral("Spanish")},
        {QStringLiteral("sv"), QStringLiteral("Swedish")},
        {QStringLiteral("ta"), QStringLiteral("Tamil")},
        {QStringLiteral("th"), QStringLiteral("Thai")},
        {QStringLiteral("tr"), QStringLiteral("Turkish")},
        {QStringLiteral("uk"), QStringLiteral("Ukrainian")},
        {QStringLiteral("vi"), QStringLiteral("Vietnamese")},
        {QStringLiteral("cy"), QStringLiteral("Welsh")},
    };
    return table;
}

QList<LanguageEntry> supportedLanguages()
{
    // The two special entries are rebuilt from `t` at each call, so their names follow the current
    // interface language while the table names stay as written.
    QList<LanguageEntry> entries{{autoDetectCode, t.langs.autoDetect()}, {sameLanguageCode, t.langs.same()}};
    entries.append(dictationLanguageTable());
    return entries;
}

const QStringList &allLanguageCodes()
{
    // The codes are copied once from the table by an immediately run lambda, so every call returns
    // the same list in table order.
    static const QStringList codes = [] {
        QStringList list;
        for (const LanguageEntry &entry : dictationLanguageTable())
            list.append(entry.code);
        return list;
    }();
    return codes;
}

QList<LanguageEntry> sortLanguageEntriesByName(const QList<LanguageEntry> &entries)
{
    // The input is copied, so the caller's list keeps its order.
    QList<LanguageEntry> sorted = entries;
    // QString's operator< compares UTF-16 code units: plain character order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const LanguageEntry &a, const LanguageEntry &b) { return a.name < b.name; });
    return sorted;
}

}
