/*
 * Tests window_utils and ClipboardService against a fake host that serves the window-level and
 * clipboard channels on a messenger installed as the main one. The Fixture puts that messenger, a
 * fake key poster and a fake clock into shared static slots and clears them when it is destroyed,
 * so each test needs its own Fixture alive while calls run. Window calls are checked by the
 * methods the host received. Clipboard calls are checked by the system clipboard, the posted keys,
 * the clock's sleeps and the fallback answers when the host fails.
 */
#include "app/host_channels/clipboard_service.h"
#include "app/host_channels/host_messenger.h"
#include "app/host_channels/window_utils.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_host_channels.h"
#include "fakes/fake_key_poster.h"
#include "fakes/fake_screen_info.h"
#include "support/coro.h"
#include "support/event_turns.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

using testsupport::settle;

namespace {

const QString windowChannel = QString::fromLatin1(fakes::FakeHostChannels::windowLevelChannel);
const QString clipboardChannel = QString::fromLatin1(fakes::FakeHostChannels::clipboardChannel);

struct Fixture
{
    Fixture()
    {
        host_channels::setMainMessenger(&messenger);
        // The raw pointer is taken before ownership moves into ClipboardService, so the tests can
        // still read what was posted.
        auto owned = std::make_unique<fakes::FakeKeyPoster>();
        keys = owned.get();
        ClipboardService::setKeyPoster(std::move(owned));
        ClipboardService::setClock(&clock);
    }
    ~Fixture()
    {
        // Resetting the statics keeps a later test from reaching this Fixture's members after they
        // are destroyed.
        host_channels::setMainMessenger(nullptr);
        ClipboardService::setKeyPoster(nullptr);
        ClipboardService::setClock(nullptr);
    }

    platform::BinaryMessenger messenger;
    fakes::FakeHostChannels host{messenger};
    fakes::FakeClock clock;
    fakes::FakeKeyPoster *keys;
};

}

TEST(WindowUtils, SendsTheWindowLevelCalls)
{
    Fixture f;
    // These three are called without runTask, so settle lets their calls reach the host before the
    // log is checked. The first two send setActivationPolicy and the third sends releaseFloating.
    window_utils::hideFromDock();
    window_utils::showInDock();
    window_utils::setWindowAsRegular();
    runTask(window_utils::setWindowFocusMode(true));
    EXPECT_TRUE(runTask(window_utils::showWindowWithoutFocus()));
    settle();
    EXPECT_EQ(f.host.methods(windowChannel), (QStringList{"setActivationPolicy", "setActivationPolicy", "releaseFloating",
                                                         "setWindowFocusMode", "showWindowWithoutFocus"}));
    EXPECT_EQ(f.host.calls[0].arguments.toMap().value("policy"), "accessory");
    EXPECT_EQ(f.host.calls[1].arguments.toMap().value("policy"), "regular");
    EXPECT_EQ(f.host.calls[3].arguments.toMap().value("allowFocus"), true);
}

TEST(WindowUtils, FailuresOfTheHost)
{
    Fixture f;
    // A failing setActivationPolicy or setWindowFocusMode does not throw to the caller, while a
    // failing showWindowWithoutFocus does.
    f.host.failing = QStringList{"setWindowFocusMode", "showWindowWithoutFocus", "setActivationPolicy"};
    window_utils::hideFromDock();
    runTask(window_utils::setWindowFocusMode(false));
    // The controller falls back to a plain show when this fails.
    EXPECT_ANY_THROW(runTask(window_utils::showWindowWithoutFocus()));
    f.host.failing.clear();
    f.host.answers["showWindowWithoutFocus"] = false;
    EXPECT_FALSE(runTask(window_utils::showWindowWithoutFocus()));
    // With the channel not served the call throws, unlike an explicit false answer, which returns
    // false.
    f.host.unserve(windowChannel);
    EXPECT_ANY_THROW(runTask(window_utils::showWindowWithoutFocus()));
}

TEST(WindowUtils, DefaultRecordingWindowPositionIsOnThePrimaryDisplaysFreeArea)
{
    struct Case
    {
        const char *name;
        QRect area;
        QPointF corner;
    };
    // The expected corner is the free area's origin plus (width - 500 - width / 16, height / 9):
    // for 1440 x 900 that is 1440 - 500 - 90 = 850 and 900 / 9 = 100.
    const Case cases[] = {
        {"1440 x 900", {0, 0, 1440, 900}, {850, 100}},
        {"2560 x 1440", {0, 0, 2560, 1440}, {1900, 160}},
        {"1366 x 768", {0, 0, 1366, 768}, {1366 - 500 - 1366 / 16.0, 768 / 9.0}},
        // The primary monitor right of another one, with a panel along its top.
        {"right of another", {1920, 32, 1440, 868}, {1920 + 850, 32 + 868 / 9.0}},
        {"below another", {0, 1080, 1440, 900}, {850, 1180}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeScreenInfo screens({{3360, 1980}, c.area, 1.0});
        EXPECT_EQ(window_utils::getOffsetRecordingWindow(screens), c.corner);
    }
}

TEST(ClipboardService, PastesWithCtrlVAfterTheClipboardHoldsTheText)
{
    Fixture f;
    // Posting is attempted even when the system says it is not allowed.
    f.keys->allowed = false;
    // The copy happens at once, before any key is posted. The clock must then advance 100 ms
    // before Ctrl+V goes down and another 50 ms before it comes up.
    auto paste = ClipboardService::copyAndPaste("Hello, world");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Hello, world");
    EXPECT_TRUE(f.keys->posted.isEmpty());
    f.clock.advance(100ms);
    EXPECT_EQ(f.keys->posted, QStringList{"down:ctrl+v"});
    f.clock.advance(50ms);
    EXPECT_TRUE(runTask(std::move(paste)));
    EXPECT_EQ(f.keys->posted, (QStringList{"down:ctrl+v", "up:ctrl+v"}));
    EXPECT_EQ(f.clock.sleeps(), (QList<std::chrono::milliseconds>{100ms, 50ms}));
}

TEST(ClipboardService, AFailedPasteLeavesTheTextOnTheClipboardAndSaysSo)
{
    Fixture f;
    // Auto-advance lets the service's sleeps finish without the test moving the clock.
    f.clock.setAutoAdvance(true);
    f.keys->fail = true;
    EXPECT_FALSE(runTask(ClipboardService::copyAndPaste("kept")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");

    runTask(ClipboardService::copyText("copied only"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "copied only");
}

TEST(ClipboardService, HostQuestionsAndTheirFallbacks)
{
    struct Case { const char *name; platform::Value answer; bool failing; bool served; bool editable; bool permitted; bool requested; };
    // Each row gives the same answer to all three questions. Only an explicit false makes
    // isEditableElementFocused false, and the permission questions are true only for an explicit
    // true; a non-bool, a null, a host error or an unserved channel gives the fallback.
    const Case cases[] = {
        {"true", true, false, true, true, true, true},
        {"false", false, false, true, false, false, false},
        {"not a bool", QString("yes"), false, true, true, false, false},
        {"null", platform::Value(), false, true, true, false, false},
        {"host error", true, true, true, true, false, false},
        {"not served", true, false, false, true, false, false},
    };
    for (const Case &c : cases) {
        // A fresh Fixture for each case, so failing, answers and unserve do not carry over.
        Fixture f;
        for (const char *method : {"isEditableElementFocused", "hasAccessibilityPermissions", "requestAccessibilityPermissions"}) {
            f.host.answers[method] = c.answer;
            if (c.failing)
                f.host.failing.append(method);
        }
        if (!c.served)
            f.host.unserve(clipboardChannel);
        EXPECT_EQ(runTask(ClipboardService::isEditableElementFocused()), c.editable) << c.name;
        EXPECT_EQ(runTask(ClipboardService::hasAccessibilityPermissions()), c.permitted) << c.name;
        EXPECT_EQ(runTask(ClipboardService::requestAccessibilityPermissions()), c.requested) << c.name;
    }
}
