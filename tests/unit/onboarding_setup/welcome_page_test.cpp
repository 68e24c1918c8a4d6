/*
 * Tests the welcome page's "don't show again" box against a fake main-window handler. The handler
 * records each call and answers getWelcomePreference with a configured value, returns true for
 * anything else, or throws when told to fail. The box is the negation of the stored "show"
 * preference, both when loading and when saving. A failed save keeps what the box shows.
 */
#include "app/welcome/welcome_page.h"
#include "app/welcome/welcome_page_state.h"
#include "platform/exception.h"
#include "support/coro.h"

#include <QCheckBox>
#include <gtest/gtest.h>

namespace {

// The main window's side of the preference: answers as told, records each call.
struct FakeMainHandler
{
    WelcomePageState::MainHandlerCall call()
    {
        // Captures this, so the FakeMainHandler must outlive any state or page given the call.
        return [this](QString method, platform::Value arguments) -> QCoro::Task<platform::Value> {
            calls.append({method, arguments});
            if (fails)
                throw Exception(QStringLiteral("window_not_found"));
            co_return method == QLatin1String("getWelcomePreference") ? stored : platform::Value(true);
        };
    }

    platform::Value stored = true;
    bool fails = false;
    QList<QPair<QString, platform::Value>> calls;
};

TEST(WelcomePageState, BoxShowsTheNegationOfTheStoredPreference)
{
    const struct
    {
        platform::Value stored;
        bool fails;
        bool ticked;
    } cases[] = {{true, false, false}, {false, false, true}, {QStringLiteral("no"), false, false}, {false, true, false}};
    for (const auto &c : cases) {
        FakeMainHandler main;
        main.stored = c.stored;
        main.fails = c.fails;
        WelcomePageState state(main.call());
        runTask(state.loadDontShowAgainPreference());
        EXPECT_EQ(state.dontShowAgain(), c.ticked) << c.stored.toString().toStdString() << c.fails;
        ASSERT_EQ(main.calls.size(), 1);
        EXPECT_EQ(main.calls.first().first, QStringLiteral("getWelcomePreference"));
    }
}

TEST(WelcomePageState, ToggleStoresTheNegationAndKeepsTheBoxOnFailure)
{
    FakeMainHandler main;
    WelcomePageState state(main.call());
    runTask(state.saveDontShowAgain(true));
    runTask(state.saveDontShowAgain(false));
    ASSERT_EQ(main.calls.size(), 2);
    EXPECT_EQ(main.calls[0].first, QStringLiteral("setWelcomePreference"));
    // Ticking the box sends show false, clearing it sends show true.
    EXPECT_EQ(main.calls[0].second, platform::Value(platform::ValueMap{{QStringLiteral("show"), false}}));
    EXPECT_EQ(main.calls[1].second, platform::Value(platform::ValueMap{{QStringLiteral("show"), true}}));

    main.fails = true;
    runTask(state.saveDontShowAgain(true));
    // Even though saving fails, the box keeps the ticked value.
    EXPECT_TRUE(state.dontShowAgain());
}

TEST(WelcomePage, ClickOnTheBoxSavesAndTheLoadedValueTicksIt)
{
    FakeMainHandler main;
    main.stored = false;
    WelcomePage page(main.call());
    auto *box = page.findChild<QCheckBox *>();
    ASSERT_NE(box, nullptr);
    // Building the page already loaded the preference, hence the ticked box and the first of the
    // two calls.
    EXPECT_TRUE(box->isChecked());
    box->click();
    EXPECT_FALSE(page.state().dontShowAgain());
    ASSERT_EQ(main.calls.size(), 2);
    EXPECT_EQ(main.calls[1].second, platform::Value(platform::ValueMap{{QStringLiteral("show"), true}}));
}

}
