#pragma once

#include "app/i18n/app_locale.h"

#include <QObject>
#include <QString>
#include <QTranslator>

class LocaleSettings;

// The toolkit's own texts (standard dialog buttons, the context menus of text
// fields) in the interface language: Qt's "qtbase" translations, installed in
// the application and switched with the language of `settings`. Languages that
// Qt has no file for keep the toolkit's English.
class ToolkitTranslations : public QObject
{
    Q_OBJECT

public:
    // `folder` holds the qtbase_<language>.qm files; Qt's own folder by default.
    explicit ToolkitTranslations(LocaleSettings &settings, QObject *parent = nullptr, QString folder = {});
    ~ToolkitTranslations() override;

    // Installs the language's file, or none.
    void apply(AppLocale locale);
    // Whether a file is installed now.
    bool isInstalled() const { return m_installed; }

private:
    QString m_folder;
    QTranslator m_translator;
    bool m_installed = false;
};
