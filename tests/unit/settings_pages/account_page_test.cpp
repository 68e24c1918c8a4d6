#include "app/settings/pages/account_page.h"
#include "app/settings/pages/account_page_state.h"
#include "app/settings/remote_api_manager.h"
#include "support/main_handler_fixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// The account page's own drawing: the delete card's scroll and where a
// failure is shown.
namespace {

void settle()
{
    for (int round = 0; round < 50; ++round)
        QCoreApplication::processEvents();
}

class AccountPageTest : public ::testing::Test
{
protected:
    AccountPageTest()
    {
        window.resize(600, 320);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new AccountPage(SettingsPageContext{}, &window);
        layout->addWidget(page);
        window.show();
        settle();
        // Nobody is signed in to the test's main window: show a full account.
        RemoteApiManager &account = RemoteApiManager::instance();
        account.isLoggedIn = true;
        account.firstName = QStringLiteral("Ada");
        account.email = QStringLiteral("ada@example.com");
        account.maxCredits = 200;
        account.availableCredits = 101;
        emit account.changed();
        settle();
    }

    ~AccountPageTest() override
    {
        RemoteApiManager &account = RemoteApiManager::instance();
        account.isLoggedIn.reset();
        account.firstName.reset();
        account.email.reset();
        account.maxCredits.reset();
        account.availableCredits.reset();
    }

    testsupport::MainHandlerFixture main;
    QWidget window;
    AccountPage *page = nullptr;
};

}

// Opening the delete card brings it to the top of the page (as far as the
// page scrolls) in 300 ms, easing in and out; closing it scrolls nothing.
TEST_F(AccountPageTest, OpeningTheDeleteCardScrollsItIntoViewEased)
{
    QScrollBar *bar = page->findChild<QScrollArea *>()->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    page->findChild<QPushButton *>(QStringLiteral("deleteSectionHeader"))->click();
    QPointer<QPropertyAnimation> scroll;
    // The scroll starts after the next frame.
    for (int round = 0; round < 50 && !scroll; ++round) {
        QCoreApplication::processEvents();
        scroll = page->findChild<QPropertyAnimation *>(QStringLiteral("scrollIntoView"));
    }
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->duration(), 300);
    const QEasingCurve curve = scroll->easingCurve();
    EXPECT_LT(curve.valueForProgress(0.2), 0.2);
    EXPECT_NEAR(curve.valueForProgress(0.5), 0.5, 0.01);
    EXPECT_GT(curve.valueForProgress(0.8), 0.8);

    scroll->setCurrentTime(150);
    const int halfway = bar->value();
    scroll->setCurrentTime(300);
    settle();
    QWidget *card = page->findChild<QPushButton *>(QStringLiteral("deleteSectionHeader"))->parentWidget();
    const int cardTop = card->mapTo(page->findChild<QScrollArea *>()->widget(), QPoint()).y();
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(bar->value(), qMin(cardTop, bar->maximum()));
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, bar->value());

    page->findChild<QPushButton *>(QStringLiteral("deleteSectionHeader"))->click();
    settle();
    for (const auto *other : page->findChildren<QPropertyAnimation *>(QStringLiteral("scrollIntoView")))
        EXPECT_NE(other->state(), QAbstractAnimation::Running);
}

// A sign-out whose stored sign-in stayed behind has already turned the window
// to the login screen: the failure is shown at the window's foot and stays
// there when the window changes size.
TEST_F(AccountPageTest, SignOutFailureShowsAtTheFootOfTheWindow)
{
    const QString text = QStringLiteral("The stored sign-in could not be removed: Exception: The keyring is locked");
    emit page->state().failed(text);
    auto *notice = window.findChild<QLabel *>(QStringLiteral("pageNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->parentWidget(), &window);
    EXPECT_EQ(notice->text(), text);
    EXPECT_TRUE(notice->isVisible());

    window.resize(420, 560);
    settle();
    EXPECT_EQ(notice->geometry().bottom() + 1, window.height() - 16);
    EXPECT_GE(notice->x(), 0);
    EXPECT_LE(notice->geometry().right(), window.width());
}
