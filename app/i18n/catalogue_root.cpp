/*
 * Answers a root's language and key-path lookups by asking whichever catalogue its catalogue()
 * returns.
 */
#include "app/i18n/catalogue_root.h"

#include "app/i18n/translations.h"

AppLocale CatalogueRoot::locale() const
{
    return catalogue().ownLocale();
}

std::optional<CatalogueValue> CatalogueRoot::operator[](const QString &keyPath) const
{
    return catalogue().lookup(keyPath);
}
