/*
 * Backs AppLocale with its table of language codes and its list of all values, and maps
 * preferred-language tags to an interface language. localeForLanguageTag first checks the tag's
 * shape with a regular expression. It then replaces a deprecated language code and searches
 * values() for a match. Any tag it cannot place becomes English.
 */
#include "app/i18n/app_locale.h"

#include <QRegularExpression>

namespace {

// Indexed by AppLocale::index(), so this order must follow the enum's.
constexpr std::array<const char *, AppLocale::count> languageCodes = {
    "en", "bg", "cs", "de", "es", "fr", "it", "nl", "pl", "pt", "ro", "ru", "sk", "sv", "uk"};

// Language codes that were replaced by another; "mo" is the only one among the
// interface languages, the rest keep the table honest for other tags.
QString currentLanguageCode(const QString &code)
{
    static const QHash<QString, QString> replaced = {
        {QStringLiteral("mo"), QStringLiteral("ro")}, {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("ji"), QStringLiteral("yi")},
        {QStringLiteral("jw"), QStringLiteral("jv")}, {QStringLiteral("tl"), QStringLiteral("fil")},
    };
    // Codes missing from the table are returned unchanged.
    return replaced.value(code, code);
}

}

const std::array<AppLocale, AppLocale::count> &AppLocale::values()
{
    static const std::array<AppLocale, count> all = {en, bg, cs, de, es, fr, it, nl, pl, pt, ro, ru, sk, sv, uk};
    return all;
}

QString AppLocale::languageCode() const
{
    return QString::fromLatin1(languageCodes[index()]);
}

QString AppLocale::toString() const
{
    return QStringLiteral("AppLocale.") + languageCode();
}

std::optional<AppLocale> AppLocale::fromLanguageCode(const QString &code)
{
    for (AppLocale locale : values()) {
        if (locale.languageCode() == code)
            return locale;
    }
    return std::nullopt;
}

const AppLocaleUtils &AppLocaleUtils::instance()
{
    static const AppLocaleUtils utils;
    return utils;
}

QList<QLocale> AppLocaleUtils::supportedLocales() const
{
    QList<QLocale> supported;
    for (AppLocale locale : locales())
        supported.append(QLocale(locale.languageCode()));
    return supported;
}

AppLocale AppLocaleUtils::localeForLanguageTag(const QString &tag)
{
    static const QRegularExpression form(
        QStringLiteral("^([a-z]{2,3})(?:[-_]([A-Z][a-z]{3}))?(?:[-_]([A-Z]{2}|[0-9]{3}))?$"));
    const QRegularExpressionMatch match = form.match(tag);
    if (!match.hasMatch())
        return AppLocale::en;
    const QString language = currentLanguageCode(match.captured(1));
    const bool hasScriptOrRegion = match.hasCaptured(2) || match.hasCaptured(3);
    // No interface language carries a script or region, so an exact match needs
    // a bare language code; otherwise the language code alone decides.
    std::optional<AppLocale> exact;
    QList<AppLocale> sameLanguage;
    for (AppLocale locale : AppLocale::values()) {
        if (locale.languageCode() != language)
            continue;
        if (!hasScriptOrRegion && !exact)
            exact = locale;
        sameLanguage.append(locale);
    }
    if (exact)
        return *exact;
    // Each value has its own code, so this holds for every known language code; "de-AT", for
    // example, becomes de.
    if (sameLanguage.size() == 1)
        return sameLanguage.first();
    return AppLocale::en;
}

AppLocale AppLocaleUtils::localeForPreferredLanguages(const QStringList &languages)
{
    // Only the first entry counts; later preferences are never consulted, even when the first one
    // maps to English.
    return languages.isEmpty() ? AppLocale::en : localeForLanguageTag(languages.first());
}
