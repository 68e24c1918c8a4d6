/*
 * Keeps one window's language state: built catalogue roots indexed by locale, the indexes being
 * loaded, the current locale and a follow-the-device flag. setLocale and useDeviceLocale go
 * through switchTo, which awaits loadLocale and then calls makeCurrent. makeCurrent records the
 * locale, hands the catalogue to every registered TranslationProvider, and emits localeChanged
 * only when the locale differs. English is built synchronously in the constructor, so a fallback
 * catalogue exists from the start.
 */
#include "app/i18n/locale_settings.h"

#include "app/i18n/translation_provider.h"
#include "app/i18n/translations.h"
#include "platform/detached.h"

#include <QLocale>

namespace {

std::unique_ptr<LocaleSettings> &sharedSettings()
{
    static std::unique_ptr<LocaleSettings> settings;
    return settings;
}

QStringList systemPreferredLanguages()
{
    return QLocale::system().uiLanguages();
}

}

LocaleSettings::LocaleSettings(PreferredLanguages preferredLanguages, QObject *parent)
    : QObject(parent),
      m_preferredLanguages(preferredLanguages ? std::move(preferredLanguages) : systemPreferredLanguages)
{
    m_catalogues[AppLocale(AppLocale::en).index()] = AppLocale(AppLocale::en).buildSync();
}

LocaleSettings::~LocaleSettings() = default;

LocaleSettings &LocaleSettings::instance()
{
    auto &settings = sharedSettings();
    if (!settings)
        settings = std::make_unique<LocaleSettings>();
    return *settings;
}

void LocaleSettings::setInstance(std::unique_ptr<LocaleSettings> settings)
{
    sharedSettings() = std::move(settings);
}

AppLocale LocaleSettings::currentLocale() const
{
    return m_current.value_or(AppLocale::en);
}

const Translations &LocaleSettings::translations() const
{
    const auto &held = m_catalogues[currentLocale().index()];
    // A switch that arrives while the same language is still loading returns from loadLocale at
    // once and finds the slot empty. English is served until that load completes.
    return held ? *held : *m_catalogues[AppLocale(AppLocale::en).index()];
}

std::shared_ptr<const Translations> LocaleSettings::translationsFor(AppLocale locale) const
{
    return m_catalogues[locale.index()];
}

AppLocale LocaleSettings::deviceLocale() const
{
    return AppLocaleUtils::localeForPreferredLanguages(m_preferredLanguages());
}

QCoro::Task<AppLocale> LocaleSettings::setLocale(AppLocale locale)
{
    auto switching = switchTo(locale, false);
    co_return co_await switching;
}

QCoro::Task<AppLocale> LocaleSettings::useDeviceLocale()
{
    auto switching = switchTo(deviceLocale(), true);
    co_return co_await switching;
}

void LocaleSettings::preferredLanguagesChanged(const QStringList &languages)
{
    // Once a language has been chosen explicitly, device changes are ignored.
    if (!m_followsDevice)
        return;
    auto following = followDevice(AppLocaleUtils::localeForPreferredLanguages(languages));
    platform::startDetached(std::move(following), QStringLiteral("Following the device language"));
}

QCoro::Task<> LocaleSettings::followDevice(AppLocale locale)
{
    auto switching = switchTo(locale, true);
    co_await switching;
}

QCoro::Task<> LocaleSettings::loadLocale(AppLocale locale)
{
    // A language is loaded once, and never twice at the same time.
    if (m_catalogues[locale.index()] || m_loading.contains(locale.index()))
        co_return;
    // The settings may be destroyed while the build is suspended. The guard keeps the code from
    // writing into a destroyed object.
    QPointer<LocaleSettings> self(this);
    m_loading.insert(locale.index());
    std::shared_ptr<Translations> built;
    try {
        auto building = locale.build();
        built = co_await building;
    } catch (...) {
        // On failure the index is freed so that a later request can retry. The rethrow reaches
        // switchTo before it calls makeCurrent, so nothing becomes current.
        if (self)
            self->m_loading.remove(locale.index());
        throw;
    }
    if (!self)
        co_return;
    m_loading.remove(locale.index());
    m_catalogues[locale.index()] = std::move(built);
}

QCoro::Task<AppLocale> LocaleSettings::switchTo(AppLocale locale, bool followDevice)
{
    QPointer<LocaleSettings> self(this);
    auto loading = loadLocale(locale);
    co_await loading;
    // If the settings were destroyed during the load, the locale is still returned but nothing is
    // made current.
    if (self)
        makeCurrent(locale, followDevice);
    co_return locale;
}

void LocaleSettings::makeCurrent(AppLocale locale, bool followDevice)
{
    // Computed before m_current is overwritten, so the very first switch counts as a change even
    // when it goes to English.
    const bool changed = !m_current || *m_current != locale;
    m_current = locale;
    // A provider's screens may go away while they rebuild: walk a copy.
    const QList<QPointer<TranslationProvider>> providers = m_providers;
    // The same fallback as in translations(): the slot of a language still loading elsewhere is
    // empty, and English is shown instead.
    const std::shared_ptr<Translations> &held = m_catalogues[locale.index()];
    const std::shared_ptr<Translations> shown = held ? held : m_catalogues[AppLocale(AppLocale::en).index()];
    for (const QPointer<TranslationProvider> &provider : providers) {
        if (provider)
            provider->show(shown);
    }
    // Providers are refreshed and the follow flag is updated even when the locale is unchanged.
    // For example, useDeviceLocale on the language already shown still turns following on.
    m_followsDevice = followDevice;
    if (changed)
        Q_EMIT localeChanged(locale);
}

void LocaleSettings::addProvider(TranslationProvider *provider)
{
    // Kept as QPointer, so a provider destroyed without being removed becomes null and is skipped
    // in makeCurrent. Duplicates are not checked, and removeAll drops every copy.
    m_providers.append(provider);
}

void LocaleSettings::removeProvider(TranslationProvider *provider)
{
    m_providers.removeAll(provider);
}
