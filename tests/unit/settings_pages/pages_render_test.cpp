#include "app/i18n/interface_language.h"
#include "app/settings/pages/account_page.h"
#include "app/settings/pages/config_page.h"
#include "app/settings/pages/hotkey_config_page.h"
#include "app/settings/pages/information_page.h"
#include "app/settings/remote_api_manager.h"
#include "app/settings/settings_frame_state.h"
#include "app/settings/settings_navigator.h"
#include "app/settings/settings_page.h"
#include "app/ui/widgets/keyboard/keyboard_visualizer.h"
#include "support/coro.h"
#include "support/main_handler_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

// Each page in the settings view at the main window's settings size: every
// single-line text must fit its widget. With MURMELO_SCREENS_DIR set, the
// pictures are written there to be looked at.
namespace {

QStringList cutOffTexts(QWidget *root)
{
    QStringList cut;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root) && !label->wordWrap() && !label->text().isEmpty()
            && label->width() < label->minimumSizeHint().width())
            cut.append(label->text());
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(root) && !button->text().isEmpty() && button->width() < button->minimumSizeHint().width())
            cut.append(button->text());
    }
    return cut;
}

// The view's table with these pages in their places, whether or not the
// table holds them yet.
QList<SettingsPageEntry> pagesUnderTest()
{
    QList<SettingsPageEntry> pages = settingsPages();
    pages[3].create = [](const SettingsPageContext &context) { return new ConfigPage(context); };
    pages[4].create = [](const SettingsPageContext &context) { return new AccountPage(context); };
    pages[5].create = [](const SettingsPageContext &) { return new InformationPage; };
    return pages;
}

void settle()
{
    for (int round = 0; round < 50; ++round)
        QCoreApplication::processEvents();
}

void saveScreen(QWidget *view, const QString &name)
{
    const QString dir = qEnvironmentVariable("MURMELO_SCREENS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    view->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Switches the interface language before the pages are made, and back after.
struct InterfaceLanguage
{
    explicit InterfaceLanguage(const QString &code) { runTask(locale::setLanguage(code)); }
    ~InterfaceLanguage() { runTask(locale::setLanguage(QStringLiteral("en"))); }
};

// English, and German for its long words.
class PagesRenderTest : public ::testing::TestWithParam<const char *>
{
protected:
    PagesRenderTest()
    {
        view.resize(900, 700);
        view.show();
        settle();
    }

    // The main window of the test has nobody signed in: show a full account.
    static void showSignedInAccount()
    {
        RemoteApiManager &account = RemoteApiManager::instance();
        account.isLoggedIn = true;
        account.firstName = QStringLiteral("Ada");
        account.lastName = QStringLiteral("Lovelace");
        account.email = QStringLiteral("ada@example.com");
        account.maxCredits = 200;
        account.availableCredits = 101;
        account.nextBillingDate = QDateTime::currentDateTime().addDays(20).toSecsSinceEpoch();
        emit account.changed();
        settle();
    }

    testsupport::MainHandlerFixture main;
    InterfaceLanguage language{QString::fromLatin1(GetParam())};
    SettingsPage view{[] {}, [] {}, pagesUnderTest()};
};

}

TEST_P(PagesRenderTest, EveryPageFitsAtTheSettingsSizeAndTheNarrowRail)
{
    const QList<QPair<int, QString>> pages{{0, QStringLiteral("settings_home")},
                                           {3, QStringLiteral("settings_configuration")},
                                           {4, QStringLiteral("settings_account")},
                                           {5, QStringLiteral("settings_information")}};
    // The settings size, and just below the width that shows the rail's labels.
    for (const int width : {900, 720}) {
        view.resize(width, 700);
        for (const auto &[index, name] : pages) {
            view.state().select(index);
            settle();
            if (index == 4)
                showSignedInAccount();
            EXPECT_EQ(cutOffTexts(view.currentPage()), QStringList()) << name.toStdString() << " at " << width;
            saveScreen(&view, name + QLatin1Char('-') + QString::number(width) + QLatin1Char('-') + QLatin1String(GetParam()));
        }
    }
}

TEST_P(PagesRenderTest, HotkeyPageFits)
{
    auto *hotkeyPage = new HotkeyConfigPage(&view.navigator());
    auto pushed = view.navigator().push(hotkeyPage);
    settle();
    EXPECT_EQ(cutOffTexts(hotkeyPage), QStringList());
    saveScreen(&view, QStringLiteral("settings_hotkey-") + QLatin1String(GetParam()));
    view.navigator().pop();
    runTask(std::move(pushed));
}

// Just below the width that shows the rail's labels, the keyboard picture
// shrinks to stay whole inside the page.
TEST_P(PagesRenderTest, HotkeyPageKeepsTheKeyboardWholeInANarrowWindow)
{
    view.resize(720, 700);
    auto *hotkeyPage = new HotkeyConfigPage(&view.navigator());
    auto pushed = view.navigator().push(hotkeyPage);
    settle();
    const auto *keyboard = hotkeyPage->findChild<KeyboardVisualizer *>();
    ASSERT_NE(keyboard, nullptr);
    const QRect area(keyboard->mapTo(hotkeyPage, QPoint()), keyboard->size());
    EXPECT_TRUE(hotkeyPage->rect().contains(area)) << area.x() << "," << area.width() << " in " << hotkeyPage->width();
    view.navigator().pop();
    runTask(std::move(pushed));
}

INSTANTIATE_TEST_SUITE_P(Languages, PagesRenderTest, ::testing::Values("en", "de"));
