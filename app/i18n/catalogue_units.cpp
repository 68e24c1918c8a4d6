/*
 * Keeps one process-wide folder and one cached slot per language for parsed language files. A file
 * is read, parsed and link-checked on its first request, and its slot is reused after that. A
 * non-English file is checked against the English data, so English is read first whenever another
 * language is loaded. Setting the folder empties every slot.
 */
#include "app/i18n/catalogue_units.h"

#include "app/i18n/catalogue_data.h"
#include "app/i18n/catalogue_errors.h"

#include <QFile>
#include <array>

namespace {

struct Units
{
    QString directory = CatalogueUnits::defaultDirectory();
    std::array<std::shared_ptr<const CatalogueData>, AppLocale::count> loaded;
};

Units &units()
{
    static Units state;
    return state;
}

std::shared_ptr<const CatalogueData> readFile(AppLocale locale)
{
    const QString fileName = locale.languageCode() + QStringLiteral(".json");
    QFile file(units().directory + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw CatalogueLoadException(
            QStringLiteral("Catalogue file \"%1\" could not be read: %2").arg(fileName, file.errorString()));
    auto data = CatalogueData::parse(file.readAll(), fileName);
    // A null fallback makes English's embedded keys resolve only within English, while any other
    // language may also point into English texts.
    data->checkLinks(locale == AppLocale::en ? nullptr : CatalogueUnits::english().get());
    return data;
}

// Outside the coroutine: GCC 12 keeps a copy, not the reference, of a
// reference local in a coroutine frame.
std::shared_ptr<const CatalogueData> loadNow(AppLocale locale)
{
    auto &slot = units().loaded[locale.index()];
    // The slot is filled only after readFile returns. A read, parse or link failure throws with
    // the slot still empty, so the next request reads the file again.
    if (!slot)
        slot = readFile(locale);
    return slot;
}

}

void CatalogueUnits::setDirectory(const QString &directory)
{
    units().directory = directory;
    units().loaded = {};
}

QString CatalogueUnits::directory()
{
    return units().directory;
}

std::shared_ptr<const CatalogueData> CatalogueUnits::english()
{
    return loadNow(AppLocale::en);
}

QCoro::Task<std::shared_ptr<const CatalogueData>> CatalogueUnits::load(AppLocale locale)
{
    co_return loadNow(locale);
}

std::shared_ptr<const CatalogueData> CatalogueUnits::loaded(AppLocale locale)
{
    return units().loaded[locale.index()];
}
