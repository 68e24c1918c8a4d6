#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class LocaleSettings;

// Applies, stores and restores the interface language. No code means: follow
// the system's language.
namespace locale {

// Switches the main window's interface language (or that of `settings`)
// without storing it; a code that is no interface language switches to English.
QCoro::Task<> setLanguage(std::optional<QString> languageCode, LocaleSettings *settings = nullptr);

// Stores the code under "app_language"; no code removes the key.
QCoro::Task<> saveSelectedLocale(std::optional<QString> languageCode);

// Applies the stored choice, or the system's language, to the main window
// (or to `settings`); on any failure the system's language. Never fails.
QCoro::Task<> loadSavedLocale(LocaleSettings *settings = nullptr);

}
