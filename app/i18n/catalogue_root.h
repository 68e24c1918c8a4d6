#pragma once

#include "app/i18n/app_locale.h"
#include "app/i18n/catalogue_value.h"

#include <QtGlobal>
#include <optional>

class Translations;

// What every catalogue root offers besides its typed keys: the catalogue that
// answers (a language's root answers itself; the current catalogue `t` answers
// with whichever root is current), its language, and lookup by key path.
class CatalogueRoot
{
public:
    CatalogueRoot() = default;
    virtual ~CatalogueRoot() = default;
    Q_DISABLE_COPY_MOVE(CatalogueRoot)

    virtual const Translations &catalogue() const = 0;

    // The catalogue's language (its metadata's locale).
    AppLocale locale() const;
    // The entry of a key path ("recording.ok", "account.deleteExplanations.0",
    // "information.changelog.v121.items.0.1"); nothing for sections, whole
    // lists and unknown paths.
    std::optional<CatalogueValue> operator[](const QString &keyPath) const;
};
