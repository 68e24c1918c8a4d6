/*
 * Keeps one QTranslator for Qt's qtbase texts installed in the application, following the locale
 * of a LocaleSettings. The constructor applies the current locale and then follows localeChanged.
 * Each apply removes the installed file before loading another, so at most one is installed. The
 * destructor removes it.
 */
#include "app/i18n/toolkit_translations.h"

#include "app/i18n/locale_settings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

ToolkitTranslations::ToolkitTranslations(LocaleSettings &settings, QObject *parent, QString folder)
    : QObject(parent),
      m_folder(folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : std::move(folder))
{
    connect(&settings, &LocaleSettings::localeChanged, this, &ToolkitTranslations::apply);
    apply(settings.currentLocale());
}

ToolkitTranslations::~ToolkitTranslations()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
}

void ToolkitTranslations::apply(AppLocale locale)
{
    if (m_installed) {
        QCoreApplication::removeTranslator(&m_translator);
        m_installed = false;
    }
    // English installs nothing, because the toolkit's texts are English already.
    if (locale == AppLocale::en)
        return;
    // The locale's own list of names ("pt" finds "pt_BR" too).
    if (m_translator.load(QLocale(locale.languageCode()), QStringLiteral("qtbase"), QStringLiteral("_"), m_folder))
        m_installed = QCoreApplication::installTranslator(&m_translator);
}
