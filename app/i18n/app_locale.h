#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QLocale>
#include <QString>
#include <array>
#include <memory>
#include <optional>

class Translations;

// One of the 15 interface languages. The order of the values is the order of
// every list and search over the languages; English is the base language.
class AppLocale
{
public:
    enum Value : quint8 { en, bg, cs, de, es, fr, it, nl, pl, pt, ro, ru, sk, sv, uk };
    static constexpr int count = 15;

    constexpr AppLocale(Value value) : m_value(value) {}

    constexpr Value value() const { return m_value; }
    constexpr int index() const { return m_value; }
    static const std::array<AppLocale, count> &values();

    QString languageCode() const;
    // No interface language names a script or a country.
    std::optional<QString> scriptCode() const { return std::nullopt; }
    std::optional<QString> countryCode() const { return std::nullopt; }
    // "AppLocale." + the value's name, e.g. "AppLocale.de".
    QString toString() const;

    static std::optional<AppLocale> fromLanguageCode(const QString &code);

    // The language's catalogue root; any other language's file is loaded on the
    // first request (a file that cannot be loaded fails the task).
    QCoro::Task<std::shared_ptr<Translations>> build() const;
    // The same for a language whose file is loaded already (English always is).
    std::shared_ptr<Translations> buildSync() const;

    friend constexpr bool operator==(AppLocale a, AppLocale b) { return a.m_value == b.m_value; }

private:
    Value m_value;
};

// The base language and the supported languages, as the window roots declare them.
class AppLocaleUtils
{
public:
    static const AppLocaleUtils &instance();

    AppLocale baseLocale() const { return AppLocale::en; }
    const std::array<AppLocale, AppLocale::count> &locales() const { return AppLocale::values(); }
    // The 15 languages as toolkit locales with the language code only, in order.
    QList<QLocale> supportedLocales() const;

    // The interface language for a preferred-language tag such as "de-AT":
    // deprecated codes are replaced ("mo" is "ro"), then the language whose
    // codes all equal the tag's, else the only one with its language code,
    // else English. A tag that is not of the form language[-Script][-REGION]
    // gives English.
    static AppLocale localeForLanguageTag(const QString &tag);
    // The same for a list of preferred languages: its first, or English when empty.
    static AppLocale localeForPreferredLanguages(const QStringList &languages);
};
