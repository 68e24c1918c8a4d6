/*
 * Gives each test its own catalogue folder. The constructor copies the shipped en.json into a
 * temporary directory and points the catalogue there, and the destructor points it back to the
 * default folder.
 */
#include "catalogue_test_files.h"

#include "app/i18n/catalogue_units.h"

#include <QFile>

CatalogueTestFiles::CatalogueTestFiles()
{
    QFile::copy(CatalogueUnits::defaultDirectory() + QStringLiteral("/en.json"), m_dir.filePath(QStringLiteral("en.json")));
    CatalogueUnits::setDirectory(m_dir.path());
}

CatalogueTestFiles::~CatalogueTestFiles()
{
    CatalogueUnits::setDirectory(CatalogueUnits::defaultDirectory());
}

void CatalogueTestFiles::write(const QString &languageCode, const QByteArray &contents) const
{
    QFile file(m_dir.filePath(languageCode + QStringLiteral(".json")));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(contents);
}

void CatalogueTestFiles::remove(const QString &languageCode) const
{
    QFile::remove(m_dir.filePath(languageCode + QStringLiteral(".json")));
}
