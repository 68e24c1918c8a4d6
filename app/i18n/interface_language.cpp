/*
 * Bridges the stored language preference and a LocaleSettings. setLanguage maps a code to a locale
 * and switches to it. saveSelectedLocale writes or removes the preference, and loadSavedLocale
 * reads it back and applies it, falling back to the device language.
 */
#include "app/i18n/interface_language.h"

#include "app/support/preference_keys.h"
#include "app/i18n/app_locale.h"
#include "app/i18n/locale_settings.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/preferences.h"

#include <QPointer>

namespace locale {
namespace {

const QString loadFailedPrefix = QStringLiteral("Error loading saved locale: ");

}

QCoro::Task<> setLanguage(std::optional<QString> languageCode, LocaleSettings *target)
{
    LocaleSettings &settings = target ? *target : LocaleSettings::instance();
    if (!languageCode) {
        co_await settings.useDeviceLocale();
        co_return;
    }
    // A code that names no AppLocale, such as "xx", switches to English.
    const AppLocale locale = AppLocale::fromLanguageCode(*languageCode).value_or(AppLocale::en);
    co_await settings.setLocale(locale);
}

QCoro::Task<> saveSelectedLocale(std::optional<QString> languageCode)
{
    platform::Preferences &prefs = platform::Preferences::instance();
    if (languageCode)
        co_await prefs.setString(prefkeys::appLanguage.key(), *languageCode);
    else
        co_await prefs.remove(prefkeys::appLanguage.key());
}

QCoro::Task<> loadSavedLocale(LocaleSettings *target)
{
    // An extra window's settings go with its window, which may close meanwhile.
    const QPointer<LocaleSettings> settings = target ? target : &LocaleSettings::instance();
    try {
        const std::optional<QString> stored = co_await platform::Preferences::instance().getString(prefkeys::appLanguage.key());
        // The preference read suspends. If the targeted settings were destroyed meanwhile, nothing
        // is applied.
        if (!settings)
            co_return;
        auto apply = setLanguage(stored, settings);
        co_await apply;
        co_return;
    } catch (...) {
        platform::debugLog(loadFailedPrefix + currentExceptionText(std::current_exception()));
    }
    // Reached only after a failure, because the success path returns above.
    try {
        if (settings)
            co_await settings->useDeviceLocale();
    } catch (...) {
        // The system's language could not be loaded either: English stays.
        platform::debugLog(loadFailedPrefix + currentExceptionText(std::current_exception()));
    }
}

}
