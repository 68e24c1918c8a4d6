/*
 * Fills the offered codes from the supported-language table, leaving out the auto-detect and
 * same-language codes. It keeps the chosen list between one and maxSelectedLangs codes, with
 * English standing in whenever the list would be empty.
 */
#include "app/onboarding/setup/language_selection.h"

#include "app/i18n/languages.h"

namespace {

const QString english = QStringLiteral("en");

}

void LanguageSelection::loadAvailableLanguages()
{
    m_available.clear();
    for (const languages::LanguageEntry &entry : languages::supportedLanguages()) {
        if (entry.code != languages::autoDetectCode && entry.code != languages::sameLanguageCode)
            m_available.append(entry.code);
    }
    m_selected = QStringList{english};
    m_isLoading = false;
}

bool LanguageSelection::isBlocked(const QString &code) const
{
    return !isSelected(code) && m_selected.size() >= maxSelectedLangs;
}

void LanguageSelection::toggle(const QString &code, bool select)
{
    if (select) {
        if (!isSelected(code) && m_selected.size() < maxSelectedLangs)
            m_selected.append(code);
    } else {
        m_selected.removeAll(code);
    }
    // Removing the only chosen code, e.g. "de" from ["de"], leaves ["en"]; removing "en" when it
    // is alone puts it straight back.
    if (m_selected.isEmpty())
        m_selected.append(english);
}

QString LanguageSelection::displayName(const QString &code)
{
    for (const languages::LanguageEntry &entry : languages::dictationLanguageTable()) {
        if (entry.code == code)
            return entry.name;
    }
    return code;
}
