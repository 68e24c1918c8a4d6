/*
 * Holds the language step's list and its selection. appLanguages pairs each interface locale's
 * code with a name from the supported-languages table, and shownEntries sorts that list for
 * display. Two coroutines set the selection and emit changed and scrollToSelectedRequested for the
 * view to follow. loadCurrentLanguage seeds the selection from preferences, while changeLanguage
 * marks a switch in progress, saves, applies and reports it, then clears the flag.
 */
#include "app/onboarding/language_step_state.h"

#include "app/i18n/app_locale.h"
#include "app/i18n/interface_language.h"
#include "app/i18n/locale_settings.h"
#include "app/support/preference_keys.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/preferences.h"

#include <QPointer>

LanguageStepState::LanguageStepState(std::function<void()> onLanguageChanged, QObject *parent)
    : QObject(parent), m_onLanguageChanged(std::move(onLanguageChanged))
{
}

QList<languages::LanguageEntry> LanguageStepState::appLanguages()
{
    const QList<languages::LanguageEntry> table = languages::supportedLanguages();
    QList<languages::LanguageEntry> entries;
    for (AppLocale locale : AppLocale::values()) {
        const QString code = locale.languageCode();
        // Falls back to the upper-cased code when the table has no entry for it, so a locale
        // missing from the table is still listed.
        QString name = code.toUpper();
        for (const languages::LanguageEntry &entry : table) {
            if (entry.code == code) {
                name = entry.name;
                break;
            }
        }
        entries.append({code, name});
    }
    return entries;
}

QList<languages::LanguageEntry> LanguageStepState::shownEntries()
{
    return languages::sortLanguageEntriesByName(appLanguages());
}

QCoro::Task<> LanguageStepState::loadCurrentLanguage()
{
    // The state may be deleted while the read is awaited, so members are touched after resuming
    // only if self still points at it.
    QPointer self(this);
    std::optional<QString> saved;
    try {
        auto read = platform::Preferences::instance().getString(prefkeys::appLanguage.key());
        saved = co_await read;
    } catch (...) {
        // Nothing selected; the list and Continue still work.
        co_return;
    }
    if (!self)
        co_return;
    // A saved value wins; with none, the current locale's language code is selected instead.
    m_selectedLanguage = saved ? *saved : LocaleSettings::instance().currentLocale().languageCode();
    emit changed();
    emit scrollToSelectedRequested();
}

QCoro::Task<> LanguageStepState::changeLanguage(QString code)
{
    QPointer self(this);
    // The selection and busy flag are set before any await, so the view marks the tapped entry at
    // once.
    m_isChanging = true;
    m_selectedLanguage = code;
    emit changed();
    // Copied: the step may be gone when the callback is due.
    const std::function<void()> onLanguageChanged = m_onLanguageChanged;
    try {
        auto save = locale::saveSelectedLocale(code);
        co_await save;
        auto apply = locale::setLanguage(code);
        co_await apply;
        // The callback runs only when both the save and the apply succeeded and the state still
        // exists; a throw in either skips it and is only logged.
        if (self)
            onLanguageChanged();
    } catch (...) {
        platform::debugLog(QStringLiteral("Failed to change language: ") + currentExceptionText(std::current_exception()));
    }
    // On success and failure alike the busy flag is cleared and a scroll is requested, unless the
    // state is gone.
    if (!self)
        co_return;
    m_isChanging = false;
    emit changed();
    emit scrollToSelectedRequested();
}
