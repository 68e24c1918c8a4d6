// The picker window on its own: what it does with the main window's calls, the
// keys, and its countdown; the main window is a recorder of the reports.
#include "app/picker/mode_picker_page.h"
#include "app/picker/mode_picker_page_state.h"
#include "app/picker/mode_picker_protocol.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_window_control.h"
#include "recording_focus_return.h"
#include "support/coro.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
namespace protocol = mode_picker_protocol;

namespace {

class PickerWindowTest : public ::testing::Test
{
protected:
    // The report callback logs each method and its arguments and answers true. Focus changes are
    // written into `focus`. start() serves the channel on the messenger, and a pickerReady report
    // follows.
    PickerWindowTest()
        : state(
              [this](QString method, platform::Value arguments) -> QCoro::Task<platform::Value> {
                  reports.append({method, arguments});
                  co_return true;
              },
              &window, clock, std::make_unique<RecordingFocusReturn>(&focus))
    {
        state.start(messenger);
        settle();
    }

    // Ten rounds of event processing, so coroutine continuations that queue more events also run.
    static void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    // Sends one method call on the picker channel, waits for the answer, then runs the events it
    // caused.
    platform::Value call(const QString &method, platform::Value arguments = {})
    {
        auto answer = runTask(messenger.call(protocol::channelName, {method, arguments}));
        settle();
        return answer;
    }

    // Builds a show request: for count 3 the modes are m0..m2 named "Mode 0".."Mode 2", with a
    // 340x256 size and "Super+Ctrl" keys.
    static platform::ValueMap showData(int count, qint64 selected)
    {
        platform::ValueList modes;
        for (int i = 0; i < count; ++i)
            modes.append(platform::ValueMap{{"id", QStringLiteral("m%1").arg(i)}, {"name", QStringLiteral("Mode %1").arg(i)}});
        return {{"modes", modes}, {"selectedIndex", selected}, {"width", 340.0}, {"height", 256.0},
                {"hotkeyDisplayName", QStringLiteral("Super+Ctrl")}};
    }

    // Each tick is 50 ms on the test clock, so 100 ticks make the five-second countdown and 60 the
    // three-second one.
    void tick(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            clock.advance(50ms);
            settle();
        }
    }

    QStringList reportedMethods() const
    {
        QStringList methods;
        for (const auto &report : reports)
            methods.append(report.first);
        return methods;
    }

    // Reads "index" from the last report's arguments; reports must not be empty.
    qint64 lastReportedIndex() const { return reports.last().second.toMap().value("index").toLongLong(); }

    platform::BinaryMessenger messenger;
    fakes::FakeClock clock;
    fakes::FakeWindowControl window;
    QStringList focus;
    QList<std::pair<QString, platform::Value>> reports;
    // Declared last so the messenger, clock, window, focus list and reports it is built with
    // already exist.
    ModePickerPageState state;
};

}

TEST_F(PickerWindowTest, SaysReadyAfterItServesItsChannelAndAnswersOnlyItsFourMethods)
{
    // The ready report is sent once, and the handler is on the channel when it arrives.
    EXPECT_EQ(reportedMethods(), QStringList{protocol::pickerReady});
    EXPECT_TRUE(messenger.hasHandler(protocol::channelName));
    for (const QString &method : {protocol::showPicker, protocol::hidePicker, protocol::updateSelectedIndex,
                                  protocol::closePicker})
        EXPECT_EQ(call(method, platform::ValueMap{}), platform::Value(true)) << method.toStdString();
    // An unknown method answers null rather than true.
    EXPECT_TRUE(call(QStringLiteral("somethingElse")).isNull());
    // "showPicker" with no map shows nothing.
    EXPECT_TRUE(call(protocol::showPicker, QStringLiteral("not a map")).toBool());
    // dispose takes the handler off the channel.
    state.dispose();
    EXPECT_FALSE(messenger.hasHandler(protocol::channelName));
}

TEST_F(PickerWindowTest, ShowFillsSizesShowsAndFocusesAndStartsTheLongCountdown)
{
    call(protocol::showPicker, showData(3, 1));
    EXPECT_EQ(state.modes(), (QStringList{"Mode 0", "Mode 1", "Mode 2"}));
    EXPECT_EQ(state.selectedIndex(), 1);
    EXPECT_EQ(state.hotkeyDisplayName(), "Super+Ctrl");
    EXPECT_EQ(window.size(), QSize(340, 256));
    EXPECT_TRUE(window.isVisible());
    const QStringList steps = window.calls();
    // The order must be: size, visible on all workspaces, centre under the pointer, show, then
    // focus.
    EXPECT_LT(steps.indexOf("setSize"), steps.indexOf("setVisibleOnAllWorkspaces"));
    EXPECT_LT(steps.indexOf("setVisibleOnAllWorkspaces"), steps.indexOf("centerUnderPointer"));
    EXPECT_TRUE(window.isVisibleOnAllWorkspaces());
    EXPECT_LT(steps.indexOf("centerUnderPointer"), steps.indexOf("show"));
    EXPECT_LT(steps.indexOf("show"), steps.indexOf("focus"));
    EXPECT_TRUE(state.isCountdownRunning());
    EXPECT_DOUBLE_EQ(state.countdownTotal(), 5.0);
    // It noted whose focus it took before it showed.
    EXPECT_EQ(focus, QStringList{"remember"});
}

TEST_F(PickerWindowTest, MissingSizeFallsBackAndMalformedEntriesFailTheCall)
{
    // Without width and height the window is 340x300; without selectedIndex or hotkey name the
    // index is 0 and the name empty.
    call(protocol::showPicker, platform::ValueMap{{"modes", platform::ValueList{}}});
    EXPECT_EQ(window.size(), QSize(340, 300));
    EXPECT_EQ(state.selectedIndex(), 0);
    EXPECT_EQ(state.hotkeyDisplayName(), "");

    // A mode entry that is not a map, has a non-string id or lacks a name makes the showPicker
    // call throw.
    const platform::Value broken[] = {
        QStringLiteral("just a name"),
        platform::ValueMap{{"id", qint64(3)}, {"name", "Mode"}},
        platform::ValueMap{{"id", "m1"}},
    };
    for (const platform::Value &entry : broken) {
        SCOPED_TRACE(entry.toString().toStdString());
        EXPECT_ANY_THROW(runTask(messenger.call(protocol::channelName,
                                                {protocol::showPicker, platform::ValueMap{{"modes", platform::ValueList{entry}}}})));
    }
}

TEST_F(PickerWindowTest, CountdownChoosesTheSelectedModeAfterOneHundredTicks)
{
    call(protocol::showPicker, showData(3, 2));
    reports.clear();
    // 99 ticks reach 4.95 s with time still left; the 100th reaches 5.0 s and reports the selected
    // index.
    tick(99);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_GT(state.countdownRemaining(), 0.0);
    tick(1);
    EXPECT_EQ(reportedMethods(), QStringList{protocol::pickerModeSelected});
    EXPECT_EQ(lastReportedIndex(), 2);
    EXPECT_LE(state.countdownRemaining(), 1e-9);
    EXPECT_FALSE(state.isCountdownRunning());
    // The picker waits for the main window's "hidePicker".
    EXPECT_TRUE(window.isVisible());
    // A further 10 s of ticks sends nothing more, so the countdown fires only once.
    tick(200);
    EXPECT_EQ(reports.size(), 1);

    call(protocol::hidePicker);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(focus, (QStringList{"remember", "giveBack"}));
}

TEST_F(PickerWindowTest, ArrowKeysWrapReportAndShortenTheCountdownButASecondShowRestoresIt)
{
    call(protocol::showPicker, showData(4, 0));
    reports.clear();
    // Up from index 0 of four wraps to 3 and shortens the countdown to 3 s. Down from 3 wraps back
    // to 0, and keys other than the arrows return false.
    EXPECT_TRUE(state.handleKey(Qt::Key_Up));
    EXPECT_EQ(state.selectedIndex(), 3);
    EXPECT_EQ(reportedMethods(), QStringList{protocol::pickerIndexChanged});
    EXPECT_EQ(lastReportedIndex(), 3);
    EXPECT_DOUBLE_EQ(state.countdownTotal(), 3.0);
    EXPECT_TRUE(state.handleKey(Qt::Key_Down));
    EXPECT_EQ(state.selectedIndex(), 0);
    EXPECT_FALSE(state.handleKey(Qt::Key_A));

    // A second show puts back the full 5 s. At 60 ticks (3 s) nothing is sent; the choice comes at
    // 100 ticks.
    call(protocol::showPicker, showData(4, 1));
    EXPECT_DOUBLE_EQ(state.countdownTotal(), 5.0);
    reports.clear();
    tick(60);
    EXPECT_TRUE(reports.isEmpty());
    tick(40);
    EXPECT_EQ(reportedMethods(), QStringList{protocol::pickerModeSelected});
}

TEST_F(PickerWindowTest, UpdateSelectedIndexSelectsOnlyIndexesInTheList)
{
    call(protocol::showPicker, showData(3, 0));
    tick(20);
    const double remaining = state.countdownRemaining();
    // Each of these is ignored: 3 is past the last of three modes, -1 is negative, "1" is a string
    // and the last is null. None touches the selection or the countdown.
    const platform::Value ignored[] = {qint64(3), qint64(-1), QStringLiteral("1"), platform::Value()};
    for (const platform::Value &index : ignored) {
        call(protocol::updateSelectedIndex, platform::ValueMap{{"index", index}});
        EXPECT_EQ(state.selectedIndex(), 0);
        EXPECT_DOUBLE_EQ(state.countdownRemaining(), remaining);
    }
    reports.clear();
    call(protocol::updateSelectedIndex, platform::ValueMap{{"index", qint64(2)}});
    EXPECT_EQ(state.selectedIndex(), 2);
    // A valid index resets the countdown to the three-second one, as an arrow key does.
    EXPECT_DOUBLE_EQ(state.countdownRemaining(), 3.0);
    // The main window moved the selection itself: nothing is reported back.
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(PickerWindowTest, EnterChoosesAndEscDismissesWithoutAChoice)
{
    call(protocol::showPicker, showData(3, 1));
    reports.clear();
    // Enter and Return both choose, and a second choice is reported while the window is still
    // shown.
    EXPECT_TRUE(state.handleKey(Qt::Key_Enter));
    EXPECT_EQ(reportedMethods(), QStringList{protocol::pickerModeSelected});
    EXPECT_EQ(lastReportedIndex(), 1);
    EXPECT_TRUE(state.handleKey(Qt::Key_Return));
    EXPECT_EQ(reports.size(), 2);

    call(protocol::showPicker, showData(3, 1));
    reports.clear();
    focus.clear();
    // Esc hides the window, gives the focus back and reports pickerDismissed. It also stops the
    // countdown, since 10 s of ticks add no choice.
    EXPECT_TRUE(state.handleKey(Qt::Key_Escape));
    settle();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(focus, QStringList{"giveBack"});
    EXPECT_EQ(reportedMethods(), QStringList{protocol::pickerDismissed});
    tick(200);
    EXPECT_EQ(reportedMethods(), QStringList{protocol::pickerDismissed});
}

TEST_F(PickerWindowTest, WithNoModesKeysAndClicksChooseNothing)
{
    // With an empty list, arrow keys, Enter and a tap on index 0 send no report.
    call(protocol::showPicker, platform::ValueMap{{"modes", platform::ValueList{}}});
    reports.clear();
    state.handleKey(Qt::Key_Down);
    state.handleKey(Qt::Key_Enter);
    state.onModeTapped(0);
    settle();
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(PickerWindowTest, ClosePickerStopsTheCountdownAndClosesAfterTheAnswer)
{
    call(protocol::showPicker, showData(2, 0));
    // closePicker answers true, stops the countdown and asks the window to close.
    EXPECT_TRUE(call(protocol::closePicker).toBool());
    EXPECT_FALSE(state.isCountdownRunning());
    EXPECT_TRUE(window.calls().contains("close"));
}

TEST_F(PickerWindowTest, TheScreenPassesKeysAndClicksToItsState)
{
    // This state has no focus return; the page passes its key presses to it. Down from 0 gives 1,
    // then two Ups give 0 and then wrap to 4.
    auto *owned = new ModePickerPageState([](QString, platform::Value) -> QCoro::Task<platform::Value> { co_return true; },
                                          &window, clock, nullptr);
    ModePickerPage page(owned);
    page.resize(340, 400);
    runTask(owned->applyShowData(showData(5, 0)));
    QTest::keyClick(&page, Qt::Key_Down);
    EXPECT_EQ(owned->selectedIndex(), 1);
    QTest::keyClick(&page, Qt::Key_Up);
    QTest::keyClick(&page, Qt::Key_Up);
    EXPECT_EQ(owned->selectedIndex(), 4);
}
