#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A folder of language files for one test: the shipped English file plus the
// files a test writes. While it exists the catalogue reads from it.
class CatalogueTestFiles
{
public:
    CatalogueTestFiles();
    ~CatalogueTestFiles();

    void write(const QString &languageCode, const QByteArray &contents) const;
    void remove(const QString &languageCode) const;
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
