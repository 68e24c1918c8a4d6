// A first start on settings that did not read, as the host program starts it
// on the test services' X server and window manager: the message that says so
// is shown above the first-run window, and that window still takes a click.
#include "app/i18n/current_translations.h"
#include "app/onboarding/onboarding_page.h"
#include "app/onboarding/onboarding_page_state.h"
#include "app/onboarding/onboarding_step.h"
#include "app/startup/preferences_notice.h"
#include "platform/preferences.h"
#include "started_as_host.h"
#include "support/shown_child.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// The window manager's stacking order of the managed windows, bottom first.
QList<WId> stackingOrder()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    xprop.waitForFinished(10000);
    QList<WId> order;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (const QRegularExpressionMatch &match : id.globalMatch(QString::fromLatin1(xprop.readAllStandardOutput())))
        order.append(match.captured().toULongLong(nullptr, 16));
    return order;
}

// A click at a point of the window, placed by where the X server has the
// window now: the window manager may still move it after this process heard
// where it went. No --sync: it waits for the pointer to move, forever when an
// earlier run left it on that very point.
bool clickIn(QWidget *window, const QPoint &point)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"),
                                              QStringLiteral("--window"), QString::number(window->winId()),
                                              QString::number(point.x()), QString::number(point.y()),
                                              QStringLiteral("click"), QStringLiteral("1")});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

bool exposed(QWidget *widget)
{
    return widget && widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isExposed();
}

class DamagedPreferencesStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs the test services' X server";
        path = dir.filePath(QStringLiteral("preferences.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"murmelo.onboarding_completed": true, "murmelo.saved_mo)");
        file.close();
        platform::Preferences::setInstance(std::make_unique<platform::Preferences>(path));
        ASSERT_TRUE(program->start());
    }

    void TearDown() override
    {
        program.reset();
        platform::Preferences::setInstance(nullptr);
    }

    OnboardingPage *page() const { return program->window()->findChild<OnboardingPage *>(); }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<StartedAsHost> program = std::make_unique<StartedAsHost>();
};

}

TEST_F(DamagedPreferencesStart, TheMessageIsAboveTheFirstRunWindowWhichStillAnswers)
{
    QWidget *window = program->window();
    QPushButton *next = nullptr;
    QMessageBox *message = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            next = page() ? testsupport::shownChild<QPushButton>(page()->currentStepWidget(), "continue") : nullptr;
            auto *notice = window->findChild<PreferencesNotice *>();
            message = notice ? notice->message() : nullptr;
            return next && exposed(window) && exposed(message);
        },
        30000))
        << "the first-run window and the message are not both shown";
    const QString copy = platform::Preferences::instance().openingProblem()->path;
    EXPECT_EQ(message->text(), t.settingsUnreadable(copy));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The window manager has placed both by now: the message is the higher.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<WId> order = stackingOrder();
            return order.contains(window->winId()) && order.contains(message->winId());
        },
        10000));
    const QList<WId> order = stackingOrder();
    EXPECT_GT(order.indexOf(message->winId()), order.indexOf(window->winId()));

    // A click on the first-run window's Continue, as the user clicks, moves on.
    ASSERT_TRUE(clickIn(window, next->mapTo(window, next->rect().center())));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page()->state()->currentStep() == 1; }, 30000))
        << "Continue did not answer";
    EXPECT_TRUE(message->isVisible()) << "the message waits for its own button";
}
