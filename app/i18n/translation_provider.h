#pragma once

#include "app/i18n/app_locale.h"

#include <QObject>
#include <QPointer>
#include <memory>

class LocaleSettings;
class QWidget;
class Translations;

// Sits above a window's root widget (as its child object) and tells the
// screens below it when the interface language of its LocaleSettings changes:
// it sends QEvent::LanguageChange down the root's widget tree (see
// language_change.h) and emits translationsChanged(). It also sets
// the root's toolkit locale to the catalogue's language and passes changes of
// the system's preferred languages on to its LocaleSettings.
class TranslationProvider : public QObject
{
    Q_OBJECT

public:
    TranslationProvider(LocaleSettings &settings, QWidget *root);
    ~TranslationProvider() override;

    // The nearest provider at or above `place`; throws
    // TranslationProviderMissingException when there is none.
    static TranslationProvider &of(const QWidget *place);

    // The catalogue the provider shows now.
    const Translations &translations() const { return *m_shown; }
    AppLocale locale() const;
    LocaleSettings &settings() const { return *m_settings; }

Q_SIGNALS:
    // Only when the catalogue object differs from the one shown before.
    void translationsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class LocaleSettings;
    void show(std::shared_ptr<const Translations> translations);

    QPointer<LocaleSettings> m_settings;
    QPointer<QWidget> m_root;
    std::shared_ptr<const Translations> m_shown;
};
