#pragma once

#include "app/i18n/app_locale.h"

#include <QStringList>

class CatalogueData;

// Compares a language file with the English one: the same key paths (lists
// in the shape the language is allowed), the same kind and parameter names
// per key, the same embedded keys and resolvable links, rich texts of the
// children the language gives. Answers one line per problem; none means the
// language file fits the catalogue.
QStringList checkCatalogueStructure(const CatalogueData &english, const CatalogueData &language, AppLocale locale);
