/*
 * Defines the shared current catalogue, which asks the main window's settings at every use.
 */
#include "app/i18n/current_translations.h"

#include "app/i18n/locale_settings.h"

const CurrentTranslations t;

const Translations &CurrentTranslations::catalogue() const
{
    return LocaleSettings::instance().translations();
}
