#pragma once

#include "app/i18n/app_locale.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

class CatalogueData;

// The language files of the process, read on demand and kept once read: the
// English file at its first use, every other language at its first request.
// The files are resources of the library unless a folder is set.
class CatalogueUnits
{
public:
    static QString defaultDirectory() { return QStringLiteral(":/i18n/strings"); }

    // Reads language files from `directory` from now on and forgets every file
    // read so far (tests point it at a folder of their own).
    static void setDirectory(const QString &directory);
    static QString directory();

    // Throws CatalogueLoadException when the English file is missing or broken.
    static std::shared_ptr<const CatalogueData> english();
    // Completes with the language's data, reading its file on the first request;
    // a missing or broken file fails the task and is tried again on the next request.
    static QCoro::Task<std::shared_ptr<const CatalogueData>> load(AppLocale locale);
    // The language's data when its file has been read, else nothing.
    static std::shared_ptr<const CatalogueData> loaded(AppLocale locale);
};
