#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// Applies, stores and restores the interface language. No code means: follow
// the system's language.
namespace locale {

// Switches the interface language without storing it; a code that is no
// interface language switches to English.
QCoro::Task<> setLanguage(std::optional<QString> languageCode);

// Stores the code under "app_language"; no code removes the key.
QCoro::Task<> saveSelectedLocale(std::optional<QString> languageCode);

// Applies the stored choice, or the system's language; on any failure the
// system's language. Never fails.
QCoro::Task<> loadSavedLocale();

}
