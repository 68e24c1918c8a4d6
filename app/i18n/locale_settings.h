#pragma once

#include "app/i18n/app_locale.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class Translations;
class TranslationProvider;

// The holder of a window engine's interface language: the catalogue roots
// built so far (English from the start), the current language, and whether it
// follows the device's preferred languages. A switch rebuilds every
// TranslationProvider registered with it. The main window uses instance(),
// which `t` follows; an extra window keeps one of its own and its screens read
// their texts through TranslationProvider::of(widget).translations(), so a
// switch in one window leaves the others' language alone.
class LocaleSettings : public QObject
{
    Q_OBJECT

public:
    using PreferredLanguages = std::function<QStringList()>;

    // `preferredLanguages` answers the system's preferred languages, first
    // choice first (the toolkit's system locale unless a test gives its own).
    explicit LocaleSettings(PreferredLanguages preferredLanguages = {}, QObject *parent = nullptr);
    ~LocaleSettings() override;

    // The main window's holder, created on first use.
    static LocaleSettings &instance();
    // Replaces the shared holder (tests start from a fresh one).
    static void setInstance(std::unique_ptr<LocaleSettings> settings);

    // English until a language has been switched to.
    AppLocale currentLocale() const;
    // The catalogue of the current language, or English while none is held for it.
    const Translations &translations() const;
    // The catalogue held for a language, or nothing when it has not been built.
    std::shared_ptr<const Translations> translationsFor(AppLocale locale) const;
    bool followsDeviceLocale() const { return m_followsDevice; }

    // Loads the language's catalogue if needed, makes it current, rebuilds the
    // providers and stops following the device. A file that cannot be loaded
    // fails the task and changes nothing.
    QCoro::Task<AppLocale> setLocale(AppLocale locale);
    // The same with the device's language, which it follows from then on.
    QCoro::Task<AppLocale> useDeviceLocale();
    // The device's language as the catalogue matches it.
    AppLocale deviceLocale() const;

public Q_SLOTS:
    // A change of the system's preferred languages; switches only while
    // following the device.
    void preferredLanguagesChanged(const QStringList &languages);

Q_SIGNALS:
    void localeChanged(AppLocale locale);

private:
    friend class TranslationProvider;
    void addProvider(TranslationProvider *provider);
    void removeProvider(TranslationProvider *provider);

    QCoro::Task<> loadLocale(AppLocale locale);
    QCoro::Task<AppLocale> switchTo(AppLocale locale, bool followDevice);
    QCoro::Task<> followDevice(AppLocale locale);
    void makeCurrent(AppLocale locale, bool followDevice);

    PreferredLanguages m_preferredLanguages;
    std::array<std::shared_ptr<Translations>, AppLocale::count> m_catalogues;
    QSet<int> m_loading;
    std::optional<AppLocale> m_current;
    bool m_followsDevice = false;
    QList<QPointer<TranslationProvider>> m_providers;
};
