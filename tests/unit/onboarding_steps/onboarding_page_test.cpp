/*
 * Checks the first-run flow through its state object and its page widget. A state built by
 * makeState counts completions and takes a token-check coroutine, and the page reads that state to
 * pick which step widget is shown. Tests drive the state directly (nextStep, previousStep,
 * onLoginSuccess), then look up widgets by object name, so renaming stepCell, label, back,
 * continue or spinner breaks them. The language step is tested both through its state and through
 * its widget, including keyboard, screen reader and scrolling. Tests that choose another language
 * through the step set English again at their end.
 */
#include "app/i18n/app_locale.h"
#include "app/i18n/locale_settings.h"
#include "app/onboarding/language_step.h"
#include "app/onboarding/language_step_state.h"
#include "app/onboarding/onboarding_page.h"
#include "app/onboarding/onboarding_page_state.h"
#include "app/onboarding/sign_in_step.h"
#include "app/support/preference_keys.h"
#include "fakes/fake_host_window_channels.h"
#include "fakes/fake_window_control.h"
#include "platform/exception.h"
#include "support/coro.h"
#include "support/shown_child.h"
#include "support/temp_preferences.h"
#include "support/wait_until.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixture with temporary preferences, a fake set of host channels and a fake window control; the
// state under test writes to them, and tests read them back.
class OnboardingPageTest : public ::testing::Test
{
protected:
    // Builds a state whose completion callback bumps completions and whose token check resolves to
    // tokenValid; startLoggedIn is the logged-in value before any check has run. Tests either wrap
    // the result in a unique_ptr or pass it to an OnboardingPage.
    OnboardingPageState *makeState(bool tokenValid = false, bool startLoggedIn = false)
    {
        return new OnboardingPageState([this] { ++completions; }, &window, startLoggedIn,
                                       [tokenValid]() -> QCoro::Task<bool> { co_return tokenValid; });
    }

    testsupport::TempPreferences prefs;
    fakes::FakeHostWindowChannels host;
    fakes::FakeWindowControl window;
    // Number of times the completion callback ran; the handover test expects exactly one.
    int completions = 0;
};

// Text of the step-row label at index, or an empty string when no shown stepCell widget has that
// index.
QString labelOf(const OnboardingPage &page, int index)
{
    auto *cell = testsupport::shownChild<QWidget>(&page, QStringLiteral("stepCell%1").arg(index));
    return cell ? cell->findChild<QLabel *>(QStringLiteral("label"))->text() : QString();
}

}

TEST_F(OnboardingPageTest, StepsMoveOnlyByOneWithinTheFive)
{
    std::unique_ptr<OnboardingPageState> state(makeState());
    QSignalSpy steps(state.get(), &OnboardingPageState::stepChanged);
    // At step 0, previousStep has nowhere to go and the step stays 0.
    state->previousStep();
    EXPECT_EQ(state->currentStep(), 0);
    // Six presses from 0 reach at most 4, the last of five steps. The spy sees four signals, so
    // presses at the end emit nothing.
    for (int i = 0; i < 6; ++i)
        state->nextStep();
    EXPECT_EQ(state->currentStep(), 4);
    EXPECT_EQ(steps.count(), 4);
    state->previousStep();
    EXPECT_EQ(state->currentStep(), 3);
}

TEST_F(OnboardingPageTest, TheRowTellsDoneCurrentAndFutureSteps)
{
    std::unique_ptr<OnboardingPageState> state(makeState());
    // Three nexts put the page on step 3: steps 0 to 2 read done, 3 reads current and 4 reads
    // future.
    for (int i = 0; i < 3; ++i)
        state->nextStep();
    using Look = OnboardingPageState::StepLook;
    const Look expected[] = {Look::done, Look::done, Look::done, Look::current, Look::future};
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ(state->lookOf(index), expected[index]) << index;
    EXPECT_EQ(OnboardingPageState::stepTitles(), (QStringList{"LANGUAGE", "SIGN IN", "PERMISSIONS", "SET UP", "TRY IT"}));
}

TEST_F(OnboardingPageTest, StartSetsUpAnOrdinaryFixedWindowAndChecksTheSignIn)
{
    // The token check is valid but startLoggedIn is false, so being logged in after start can only
    // come from the check.
    std::unique_ptr<OnboardingPageState> state(makeState(true));
    QSignalSpy titles(state.get(), &OnboardingPageState::windowTitleChosen);
    state->start();
    ASSERT_SOON(state->isLoggedIn());
    ASSERT_SOON(window.isVisible());
    // Fixed size of 1300 by 750, with no resizing or maximising, while minimising and closing stay
    // allowed.
    EXPECT_EQ(window.size(), QSize(1300, 750));
    // The window manager's frame: the user can move, minimise and close it.
    EXPECT_EQ(window.titleBarStyle(), platform::TitleBarStyle::Normal);
    EXPECT_TRUE(window.isMinimizable());
    EXPECT_FALSE(window.isMaximizable());
    EXPECT_FALSE(window.isPreventClose());
    EXPECT_FALSE(window.isResizable());
    // The welcome title is chosen exactly once during start.
    ASSERT_EQ(titles.count(), 1);
    EXPECT_EQ(titles.at(0).at(0).toString(), "Welcome to Murmelo");
    EXPECT_TRUE(state->hasDeepLinkLogin());
    // Start also asks the host, over its window-level channel, to set the activation policy and to
    // release floating. Only the first call is waited for; the second must already be recorded by
    // then.
    ASSERT_SOON(host.calls.contains("window_level_channel.setActivationPolicy"));
    EXPECT_TRUE(host.calls.contains("window_level_channel.releaseFloating"));
}

TEST_F(OnboardingPageTest, AFailingTokenCheckKeepsTheStartValue)
{
    // No window control is passed, and the token check throws before it can return.
    auto *raw = new OnboardingPageState([] {}, nullptr, true,
                                        []() -> QCoro::Task<bool> { throw Exception(QStringLiteral("keyring locked")); co_return false; });
    std::unique_ptr<OnboardingPageState> state(raw);
    state->start();
    // One event turn lets the started check run and fail.
    QTest::qWait(0);
    // The exception does not reach the test, and the value given at construction, true, stays.
    EXPECT_TRUE(state->isLoggedIn());
}

TEST_F(OnboardingPageTest, CompletionStoresTheFlagThenHandsOverOnce)
{
    std::unique_ptr<OnboardingPageState> state(makeState());
    // Two completions in a row: the callback runs once, and the completed flag is saved as true.
    runTask(state->completeOnboarding());
    runTask(state->completeOnboarding());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(runTask(prefs.store().getBool(prefkeys::onboardingCompleted.key())), true);
}

TEST_F(OnboardingPageTest, ThePageWalksTheStepsAndRebuildsALeftStepAfresh)
{
    OnboardingPage page(makeState());
    // The page opens on the language step, whose row label reads LANGUAGE and which shows no back
    // button.
    EXPECT_EQ(labelOf(page, 0), "LANGUAGE");
    ASSERT_NE(qobject_cast<LanguageStep *>(page.currentStepWidget()), nullptr);
    EXPECT_EQ(testsupport::shownChild<QPushButton>(page.currentStepWidget(), QStringLiteral("back")), nullptr);

    page.state()->nextStep();
    auto *signIn = qobject_cast<SignInStep *>(page.currentStepWidget());
    ASSERT_NE(signIn, nullptr);
    // Signed out: no way out of the step.
    EXPECT_EQ(testsupport::shownChild<QPushButton>(signIn, QStringLiteral("back")), nullptr);
    EXPECT_EQ(testsupport::shownChild<QPushButton>(signIn, QStringLiteral("continue")), nullptr);
    // Signing in keeps the same step widget rather than building a new one, and shows its continue
    // button.
    page.state()->onLoginSuccess();
    EXPECT_EQ(page.currentStepWidget(), signIn);
    ASSERT_NE(testsupport::shownChild<QPushButton>(signIn, QStringLiteral("continue")), nullptr);
    // Continue moves from sign-in, step 1, to permissions, step 2.
    testsupport::shownChild<QPushButton>(signIn, QStringLiteral("continue"))->click();
    EXPECT_EQ(page.state()->currentStep(), 2);

    // Forward to step 3, back to 2 and forward again gives a new widget for step 3: a step that
    // was left is built afresh, not reused.
    page.state()->nextStep();
    QWidget *firstSetup = page.currentStepWidget();
    page.state()->previousStep();
    page.state()->nextStep();
    EXPECT_NE(page.currentStepWidget(), firstSetup);
    EXPECT_EQ(page.state()->lookOf(3), OnboardingPageState::StepLook::current);
}

TEST_F(OnboardingPageTest, LanguageListShowsTheFifteenLanguagesByEnglishName)
{
    QStringList names;
    // shownEntries gives fifteen languages sorted by English name; appLanguages is a separate list
    // whose first code is en.
    for (const languages::LanguageEntry &entry : LanguageStepState::shownEntries())
        names.append(entry.name);
    EXPECT_EQ(names, (QStringList{"Bulgarian", "Czech", "Dutch", "English", "French", "German", "Italian", "Polish",
                                  "Portuguese", "Romanian", "Russian", "Slovak", "Spanish", "Swedish", "Ukrainian"}));
    EXPECT_EQ(LanguageStepState::appLanguages().first().code, "en");
}

TEST_F(OnboardingPageTest, LanguageStepSelectsTheSavedOrCurrentLanguage)
{
    // With nothing saved, the current language, en in the test, is selected. A saved code is
    // selected as it is, even xx, which is not among the shown entries.
    const struct
    {
        std::optional<QString> saved;
        QString selected;
    } cases[] = {{std::nullopt, QStringLiteral("en")}, {QStringLiteral("de"), QStringLiteral("de")},
                 {QStringLiteral("xx"), QStringLiteral("xx")}};
    for (const auto &c : cases) {
        // prefs lives for the whole loop, so each case writes before it reads; the first case runs
        // with nothing saved.
        if (c.saved)
            runTask(prefs.store().setString(prefkeys::appLanguage.key(), *c.saved));
        LanguageStepState state([] {});
        runTask(state.loadCurrentLanguage());
        EXPECT_EQ(state.selectedLanguage(), c.selected);
    }
}

TEST_F(OnboardingPageTest, ChangingTheLanguageSavesAppliesAndRebuildsThePage)
{
    int changes = 0;
    // The constructor's callback counts rebuild requests; one language change must ask for exactly
    // one.
    LanguageStepState state([&] { ++changes; });
    QList<bool> changingSeen;
    // Records isChanging at each changed signal: one emission entering the switch (true) and one
    // leaving it (false).
    QObject::connect(&state, &LanguageStepState::changed, [&] { changingSeen.append(state.isChanging()); });
    runTask(state.changeLanguage(QStringLiteral("en")));
    EXPECT_EQ(changingSeen, (QList<bool>{true, false}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(state.selectedLanguage(), "en");
    EXPECT_EQ(runTask(prefs.store().getString(prefkeys::appLanguage.key())), "en");
    // Choosing a language explicitly stops following the device locale.
    EXPECT_FALSE(LocaleSettings::instance().followsDeviceLocale());
}

TEST_F(OnboardingPageTest, LanguageStepHidesTheListAndDisablesContinueWhileSwitching)
{
    int nexts = 0;
    // The first callback counts moves to the next step.
    LanguageStep step([&] { ++nexts; }, [] {});
    // One event turn lets the step load its language entries, so entry() can find them.
    QTest::qWait(0);
    QWidget *english = step.entry(QStringLiteral("en"));
    ASSERT_NE(english, nullptr);
    // Checked only while a switch is under way: continue must be disabled and the spinner shown.
    QObject::connect(step.state(), &LanguageStepState::changed, &step, [&] {
        if (!step.state()->isChanging())
            return;
        EXPECT_FALSE(testsupport::shownChild<QPushButton>(&step, QStringLiteral("continue"))->isEnabled());
        EXPECT_NE(testsupport::shownChild<QWidget>(&step, QStringLiteral("spinner")), nullptr);
    });
    QTest::mouseClick(english, Qt::LeftButton);
    ASSERT_SOON(!step.state()->isChanging());
    // The list is back once the switch is over.
    EXPECT_NE(step.list(), nullptr);
    testsupport::shownChild<QPushButton>(&step, QStringLiteral("continue"))->click();
    EXPECT_EQ(nexts, 1);
}

// The languages are a list a keyboard walks with the arrows and chooses from
// with Space, and a screen reader reads as a list of selectable items.
TEST_F(OnboardingPageTest, TheLanguageListIsWalkedByKeyboardAndReadAsAList)
{
    LanguageStep step([] {}, [] {});
    step.show();
    // One turn so the shown step has laid out its entries.
    QTest::qWait(0);
    const QList<languages::LanguageEntry> shown = LanguageStepState::shownEntries();
    ASSERT_GT(shown.size(), 2);
    QWidget *first = step.entry(shown[0].code);
    ASSERT_NE(first, nullptr);

    // The entries' parent widget is what a screen reader sees as the list.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(first->parentWidget());
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_FALSE(list->text(QAccessible::Name).isEmpty());
    QAccessibleInterface *item = QAccessible::queryAccessibleInterface(first);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name), shown[0].name);
    EXPECT_TRUE(item->state().selectable);
    EXPECT_TRUE(item->state().focusable);

    // The Down arrow moves focus from the first entry to the second, and Space on it chooses that
    // language.
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Down);
    QWidget *second = step.entry(shown[1].code);
    EXPECT_TRUE(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Space);
    ASSERT_SOON(!step.state()->isChanging());
    EXPECT_EQ(step.state()->selectedLanguage(), shown[1].code);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(step.entry(shown[1].code))->state().selected);

    // A screen reader's press chooses as well.
    QAccessibleInterface *third = QAccessible::queryAccessibleInterface(step.entry(shown[2].code));
    ASSERT_TRUE(third->actionInterface());
    third->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_SOON(!step.state()->isChanging());
    EXPECT_EQ(step.state()->selectedLanguage(), shown[2].code);
    // Sets the language back to English so the language chosen here does not stay set afterwards.
    runTask(step.state()->changeLanguage(QStringLiteral("en")));
}

// The selected language is brought into view at the list's lower edge, whether
// it was read before the step came on screen or chosen on it.
TEST_F(OnboardingPageTest, TheSelectedLanguageIsScrolledIntoView)
{
    // uk is the last shown entry, so it starts far below the top of the list.
    runTask(prefs.store().setString(prefkeys::appLanguage.key(), QStringLiteral("uk")));
    LanguageStep step([] {}, [] {});
    ASSERT_SOON(step.state()->selectedLanguage().has_value());
    QTest::qWait(0);
    // 900 by 400 is too short for all fifteen entries, so the list must scroll.
    step.resize(900, 400);
    step.show();
    // True only when the whole entry rectangle, mapped into the viewport's coordinates, lies
    // inside the viewport; a hidden or missing entry counts as out of view.
    const auto inView = [&step](const QString &code) {
        QWidget *entry = step.entry(code);
        QScrollArea *list = step.list();
        if (!entry || !list || !entry->isVisible())
            return false;
        const QRect place(entry->mapTo(list->viewport(), QPoint(0, 0)), entry->size());
        return list->viewport()->rect().contains(place);
    };
    const QString last = LanguageStepState::shownEntries().last().code;
    const QString first = LanguageStepState::shownEntries().first().code;
    ASSERT_EQ(last, "uk");
    ASSERT_SOON(inView(last));
    EXPECT_FALSE(inView(first)) << "the list is too short for all fifteen: the test would prove nothing";

    // Chosen again from the top of a list rebuilt in the new language.
    step.list()->verticalScrollBar()->setValue(0);
    ASSERT_FALSE(inView(last));
    // Choosing it again rebuilds the list in that language, and the list must scroll down to it
    // once more.
    runTask(step.state()->changeLanguage(last));
    ASSERT_SOON(inView(last));
    runTask(step.state()->changeLanguage(QStringLiteral("en")));
}

// Read only once the first-run page is on screen, as at a first start: the
// list comes while its entries are still taking their final size.
TEST_F(OnboardingPageTest, ALanguageReadAfterThePageShowsIsScrolledIntoViewWhole)
{
    // ru is saved before the page exists, and the language step only reads it after the page is
    // shown.
    runTask(prefs.store().setString(prefkeys::appLanguage.key(), QStringLiteral("ru")));
    OnboardingPage page(makeState());
    page.resize(1300, 750);
    page.show();
    auto *step = qobject_cast<LanguageStep *>(page.currentStepWidget());
    ASSERT_NE(step, nullptr);
    ASSERT_SOON(step->state()->selectedLanguage().has_value());
    // The same whole-rectangle check as in the previous test, for ru.
    const auto wholeInView = [step] {
        QWidget *entry = step->entry(QStringLiteral("ru"));
        QScrollArea *list = step->list();
        if (!entry || !list || !entry->isVisible())
            return false;
        const QRect place(entry->mapTo(list->viewport(), QPoint(0, 0)), entry->size());
        return list->viewport()->rect().contains(place);
    };
    ASSERT_SOON(wholeInView());
    // Still so once every move has ended.
    QTest::qWait(500);
    EXPECT_TRUE(wholeInView());
}

// A new step, and a step's content after a rebuild, are on screen at once: no
// frame draws the card empty in between.
TEST_F(OnboardingPageTest, AStepAndItsRebuiltContentShowWithoutAnEmptyFrame)
{
    // The page starts logged in, with a token check that agrees.
    OnboardingPage page(makeState(false, true));
    page.resize(1100, 700);
    page.show();
    // A step counts as drawing content when it is visible and has at least one visible direct
    // child; an empty card has none.
    const auto drawsContent = [](OnboardingStep *step) {
        if (!step || !step->isVisible())
            return false;
        for (QWidget *child : step->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                return true;
        return false;
    };
    // Steps 0 to 3 are each checked right after they appear and right after rebuild, with no event
    // turn between, so their content must be there at once.
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(drawsContent(page.currentStepWidget()));
        page.currentStepWidget()->rebuild();
        EXPECT_TRUE(drawsContent(page.currentStepWidget()));
        page.state()->nextStep();
    }
}
