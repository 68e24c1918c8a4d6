/*
 * Binds a window's root widget to a LocaleSettings. The provider registers with the settings,
 * which call show() with each new catalogue. show() stores the catalogue, sets the root's locale
 * and emits translationsChanged; after the first catalogue it also sends a LanguageChange event to
 * the root. Screens find their provider by walking up their widget parents. An event filter on the
 * application turns the system's LocaleChange into a call on the settings with the system's UI
 * languages.
 */
#include "app/i18n/translation_provider.h"

#include "app/i18n/catalogue_errors.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/translations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QWidget>

TranslationProvider::TranslationProvider(LocaleSettings &settings, QWidget *root)
    : QObject(root), m_settings(&settings), m_root(root)
{
    settings.addProvider(this);
    const AppLocale current = settings.currentLocale();
    auto held = settings.translationsFor(current);
    // When the settings hold no catalogue for the current locale, the English one is shown
    // instead, so a catalogue is in place before any screen reads it.
    show(held ? held : settings.translationsFor(AppLocale::en));
    // The system announces a change of its preferred languages to the application.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

TranslationProvider::~TranslationProvider()
{
    // The settings may already be destroyed; the QPointer is then null and nothing is
    // unregistered.
    if (m_settings)
        m_settings->removeProvider(this);
}

TranslationProvider &TranslationProvider::of(const QWidget *place)
{
    for (const QWidget *widget = place; widget; widget = widget->parentWidget()) {
        // Only direct children are searched at each level, so the provider must be a child object
        // of the widget or of one of its ancestors.
        if (auto *provider = widget->findChild<TranslationProvider *>(QString(), Qt::FindDirectChildrenOnly))
            return *provider;
    }
    throw TranslationProviderMissingException(QStringLiteral(
        "No TranslationProvider above this widget: wrap the window's root widget in a TranslationProvider."));
}

AppLocale TranslationProvider::locale() const
{
    return m_shown->locale();
}

void TranslationProvider::show(std::shared_ptr<const Translations> translations)
{
    // A null catalogue, or the same shared one, changes nothing, and no signal or event follows.
    if (!translations || translations == m_shown)
        return;
    // The first catalogue, set from the constructor, sends no LanguageChange event; only a switch
    // away from a catalogue shown before does.
    const bool switched = m_shown != nullptr;
    m_shown = std::move(translations);
    if (m_root)
        m_root->setLocale(QLocale(m_shown->locale().languageCode()));
    Q_EMIT translationsChanged();
    // The toolkit passes the event down to every widget of the window.
    if (switched && m_root) {
        QEvent languageChange(QEvent::LanguageChange);
        QCoreApplication::sendEvent(m_root, &languageChange);
    }
}

bool TranslationProvider::eventFilter(QObject *watched, QEvent *event)
{
    // Only LocaleChange events sent to the application object itself are used, and the base filter
    // lets every event pass on.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange && m_settings)
        m_settings->preferredLanguagesChanged(QLocale::system().uiLanguages());
    return QObject::eventFilter(watched, event);
}
