/*
 * Builds the rail's destinations in rail order, each pairing a label callback, an icon resource
 * path and a factory that makes the page widget from the context the frame passes in. Labels are
 * callbacks, so each call reads the `t` catalogue as it is at that moment instead of keeping the
 * text from when the list was built. The modes entry also gives its page a callback that makes a
 * provider editor and, when the editor closes, pops the navigator with the editor's result.
 */
#include "app/settings/settings_pages.h"

#include "app/i18n/current_translations.h"
#include "app/settings/home_page.h"
#include "app/settings/modes/modes_page.h"
#include "app/settings/pages/account_page.h"
#include "app/settings/pages/config_page.h"
#include "app/settings/pages/information_page.h"
#include "app/settings/providers/edit_provider_page.h"
#include "app/settings/providers/providers_page.h"
#include "app/settings/settings_navigator.h"
#include "platform/clock.h"

QList<SettingsPageEntry> settingsPages()
{
    return {
        // The same word in every interface language.
        {[] { return QStringLiteral("Home"); }, QStringLiteral(":/assets/settings/home.svg"),
         [](const SettingsPageContext &) { return new HomePage; }},
        {[] { return t.mode.modes(); }, QStringLiteral(":/assets/settings/sliders.svg"),
         [](const SettingsPageContext &context) {
             // Captures the navigator pointer itself rather than the context reference, so the
             // editor callback does not depend on the context object outliving this factory call.
             return new ModesPage(context, [navigator = context.navigator]() -> QWidget * {
                 auto *editor = new EditProviderPage(std::nullopt, platform::Clock::system());
                 // The navigator is the connection's context object, so under Qt's rules the
                 // connection is dropped if the navigator is destroyed before the editor closes.
                 QObject::connect(editor, &EditProviderPage::closed, navigator, [navigator](std::optional<QString> id) {
                     // A closed editor that reports an id pops with that id as a value; one that
                     // reports no id pops with an empty value.
                     navigator->pop(id ? platform::Value(*id) : platform::Value());
                 });
                 return editor;
             });
         }},
        {[] { return t.provider.providers(); }, QStringLiteral(":/assets/settings/cloud.svg"),
         [](const SettingsPageContext &context) { return new ProvidersPage(context); }},
        {[] { return t.configuration(); }, QStringLiteral(":/assets/settings/gear.svg"),
         [](const SettingsPageContext &context) { return new ConfigPage(context); }},
        {[] { return t.account.account(); }, QStringLiteral(":/assets/settings/person.svg"),
         [](const SettingsPageContext &context) { return new AccountPage(context); }},
        {[] { return t.information.title(); }, QStringLiteral(":/assets/settings/info.svg"),
         [](const SettingsPageContext &) { return new InformationPage; }},
    };
}
