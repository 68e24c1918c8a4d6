#include "app/settings/pages/account_page.h"
#include "app/settings/pages/account_page_state.h"
#include "app/settings/remote_api_manager.h"
#include "app/startup/app_state.h"
#include "support/main_handler_fixture.h"
#include "support/question_shown.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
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
        showFullAccount();
    }

    // Nobody is signed in to the test's main window: a page that just loaded
    // shows the signed-out card until a full account is set.
    static void showFullAccount()
    {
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

// The hotkey closes the settings while a question is open: the page goes, its
// question closes with it and counts as no. No sign-out, no deletion.
TEST_F(AccountPageTest, AQuestionOpenWhenThePageGoesClosesAndAnswersNo)
{
    for (const char *button : {"logoutButton", "deleteAccountButton"}) {
        SCOPED_TRACE(button);
        AppState::isLoggedIn = true;
        int signedOut = 0;
        QPointer<AccountPage> asking = new AccountPage(SettingsPageContext{{}, [&] { ++signedOut; }}, &window);
        window.layout()->addWidget(asking);
        settle();
        showFullAccount();
        asking->findChild<QPushButton *>(QStringLiteral("deleteSectionHeader"))->click();
        settle();
        QSignalSpy deleting(&asking->state(), &AccountPageState::deletingChanged);
        QPointer<QMessageBox> question;
        testsupport::whenQuestionShows(&window, [&](QMessageBox *box) {
            question = box;
            asking->deleteLater();
        });
        asking->findChild<QPushButton *>(QLatin1String(button))->click();
        ASSERT_SOON(question && !asking);
        ASSERT_SOON(!question);
        settle();
        EXPECT_TRUE(AppState::isLoggedIn);
        EXPECT_EQ(signedOut, 0);
        EXPECT_EQ(deleting.count(), 0);
        EXPECT_TRUE(window.findChildren<QMessageBox *>().isEmpty());
    }
}

// The same sign-out question, answered while the page stays, signs out.
TEST_F(AccountPageTest, TheSignOutQuestionAnsweredYesSignsOut)
{
    AppState::isLoggedIn = true;
    int signedOut = 0;
    auto *asking = new AccountPage(SettingsPageContext{{}, [&] { ++signedOut; }}, &window);
    window.layout()->addWidget(asking);
    settle();
    showFullAccount();
    testsupport::whenQuestionShows(&window, [](QMessageBox *box) {
        ASSERT_EQ(box->buttons().size(), 2);
        for (QAbstractButton *button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::AcceptRole)
                button->click();
        }
    });
    asking->findChild<QPushButton *>(QStringLiteral("logoutButton"))->click();
    ASSERT_SOON(signedOut == 1);
    EXPECT_FALSE(AppState::isLoggedIn);
}
