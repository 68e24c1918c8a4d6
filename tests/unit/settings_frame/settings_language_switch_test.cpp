/*
 * Checks that switching the interface language redraws the texts on every already-built settings
 * page and on the rail. shownTexts gathers the visible strings of a subtree. PageText pairs a
 * place with a function that reads the current translation, so each row is evaluated after the
 * switch and compared with what the widgets now show.
 */
#include "app/i18n/current_translations.h"
#include "app/i18n/interface_language.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/translation_provider.h"
#include "app/settings/home_page.h"
#include "app/settings/home_page_state.h"
#include "app/settings/settings_frame_state.h"
#include "app/settings/settings_page.h"
#include "app/settings/settings_rail.h"
#include "support/event_turns.h"
#include "support/main_handler_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// The texts of a page: labels, buttons and menu entries, once the content that
// a redraw replaced is gone.
QStringList shownTexts(const QWidget *root)
{
    // Flushing deferred deletes first drops widgets a redraw scheduled for removal, which would
    // otherwise still be found with their old texts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList texts;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            texts.append(label->text());
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            texts.append(button->text());
        else if (const auto *menu = qobject_cast<const QComboBox *>(widget)) {
            // Every entry of a combo box counts, not only the current one.
            for (int index = 0; index < menu->count(); ++index)
                texts.append(menu->itemText(index));
        }
    }
    return texts;
}

struct PageText
{
    const char *page;
    // -1 selects the rail; any other value is a page index for view->page.
    int index;
    // Called after each switch, so it returns the text of the language then active.
    QString (*text)();
};

}

// Every page is built before the switch; after it each shows the new language,
// with no page doing anything beyond what its texts are bound to.
TEST(SettingsLanguageSwitch, EveryBuiltPageAndCardRedrawsItsTextsAtOnce)
{
    testsupport::MainHandlerFixture main;
    QWidget root;
    new TranslationProvider(LocaleSettings::instance(), &root);
    auto *view = new SettingsPage([] {}, [] {}, settingsPages(), &root);
    root.resize(900, 700);
    root.show();
    // Selecting each page once builds it before any switch, so the test covers pages that already
    // exist, not ones created in the new language.
    for (int index = 0; index < 6; ++index) {
        view->state().select(index);
        testsupport::settle();
    }
    // Loading settings makes home show its guide rather than the spinner before texts are
    // compared.
    runTask(static_cast<HomePage *>(view->page(0))->state().loadSettings());
    testsupport::settle();

    const PageText expected[] = {
        {"rail", -1, [] { return t.configuration(); }},
        {"home", 0, [] { return t.home.title(); }},
        {"modes", 1, [] { return t.mode.create(); }},
        {"modes description", 1, [] { return t.mode.modesDescription(); }},
        {"providers", 2, [] { return t.provider.providersDescription(); }},
        {"providers card", 2, [] { return t.provider.builtInProviders(); }},
        {"configuration", 3, [] { return t.modelUnloadTimeoutHint(); }},
        {"configuration menu", 3, [] { return t.neverUnload(); }},
        {"audio card", 3, [] { return t.audio.refreshDevices(); }},
        {"account", 4, [] { return t.account.accountInformation(); }},
        {"information", 5, [] { return t.information.contactInfo(); }},
        {"changelog", 5, [] { return t.information.changelog.title(); }},
    };
    // For each row, the texts already met in earlier languages.
    QHash<QString, QStringList> seen;
    for (const QString language : {"en", "de", "ru"}) {
        SCOPED_TRACE(language.toStdString());
        runTask(locale::setLanguage(language));
        for (const PageText &row : expected) {
            const QWidget *place = row.index < 0 ? static_cast<QWidget *>(&view->rail()) : view->page(row.index);
            const QString text = row.text();
            EXPECT_TRUE(shownTexts(place).contains(text)) << row.page << ": " << text.toStdString();
            // A text that is the same in two languages could not show a missed switch.
            EXPECT_FALSE(seen[QString::fromLatin1(row.page)].contains(text)) << row.page;
            seen[QString::fromLatin1(row.page)].append(text);
        }
    }
    // Restoring English keeps the shared language setting from leaking into later tests.
    runTask(locale::setLanguage(QStringLiteral("en")));
}
