/*
 * Drives the global hotkey plug-in through its channel and a fake keyboard. A test starts
 * listening with a map of modifier names and an optional keyCode, then feeds modifier changes, key
 * presses and Escape presses through the events the plug-in registered with the fake backend. The
 * fake clock decides when a hold becomes long, and sent() returns the method names the plug-in has
 * sent. A hold released before 500ms gives onShortPress on release; one held for 500ms gives
 * onLongPress at that moment and nothing on release.
 */
#include "fake_host_backends.h"
#include "fakes/fake_clock.h"
#include "host/global_hotkey_plugin.h"
#include "platform/engine.h"
#include "platform/platform_exception.h"
#include "support/host_channel_client.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using host::ModifierKey;
using host::ModifierKeys;
using platform::ValueList;
using platform::ValueMap;

// An empty set: nothing held.
constexpr ModifierKeys none;
// Besides Function this holds Command, so a test pressing it also holds a modifier the combination
// may not name.
constexpr ModifierKeys super = ModifierKey::Command | ModifierKey::Function;

class GlobalHotkeyPluginTest : public ::testing::Test
{
protected:
    // Members initialise in declaration order, so engine, clock and keyboard exist before the
    // plug-in takes them, and the client is built after the plug-in.
    GlobalHotkeyPluginTest()
        : plugin(engine.messenger(), std::make_unique<hostfakes::FakeHotkeyBackend>(keyboard), clock),
          app(QStringLiteral("global_hotkey_listener"), engine.messenger())
    {
    }

    bool start(const platform::Value &arguments) { return app.call(QStringLiteral("startListening"), arguments).toBool(); }
    void modifiers(ModifierKeys held) { keyboard.events->modifiersChanged(held); }
    void keyDown(int key, ModifierKeys held, bool repeat = false) { keyboard.events->keyDown(key, held, repeat); }
    void keyUp(int key) { keyboard.events->keyUp(key); }
    QStringList sent()
    {
        // Settling first means the list holds everything sent up to this point.
        app.settle();
        return app.received;
    }

    platform::Engine engine{0, {}};
    fakes::FakeClock clock;
    hostfakes::FakeHotkeyBackend::State keyboard;
    host::GlobalHotkeyPlugin plugin;
    testsupport::HostChannelClient app;
};

TEST_F(GlobalHotkeyPluginTest, EachHoldGivesOneShortOrOneLongPress)
{
    ASSERT_TRUE(start(ValueMap{{"modifiers", ValueList{"control", "option"}}}));
    EXPECT_TRUE(keyboard.watching);

    modifiers(ModifierKey::Control | ModifierKey::Option);
    // 300ms is under the 500ms mark, so releasing Option ends a short press.
    clock.advance(300ms);
    EXPECT_EQ(sent(), QStringList());
    modifiers(ModifierKey::Control);
    EXPECT_EQ(sent(), QStringList{"onShortPress"});

    app.received.clear();
    modifiers(ModifierKey::Control | ModifierKey::Option);
    // 499ms sends nothing; the next 1ms reaches 500ms and the long press is sent while the keys
    // are still held.
    clock.advance(499ms);
    EXPECT_EQ(sent(), QStringList());
    clock.advance(1ms);
    EXPECT_EQ(sent(), QStringList{"onLongPress"});
    // Releasing after a long press adds nothing, so the list still has a single entry.
    clock.advance(1500ms);
    modifiers(none);
    EXPECT_EQ(sent(), QStringList{"onLongPress"});
}

TEST_F(GlobalHotkeyPluginTest, OtherHeldModifiersDoNotPreventOrEndAPress)
{
    ASSERT_TRUE(start(ValueMap{{"modifiers", ValueList{"control", "option"}}}));
    // Extra Shift does not stop the hold from starting, and dropping it does not end it; only
    // losing Control does.
    modifiers(ModifierKey::Control | ModifierKey::Option | ModifierKey::Shift);
    modifiers(ModifierKey::Control | ModifierKey::Option);
    EXPECT_EQ(sent(), QStringList());
    modifiers(ModifierKey::Option);
    EXPECT_EQ(sent(), QStringList{"onShortPress"});
}

TEST_F(GlobalHotkeyPluginTest, FunctionAndShiftAreRecognisedInModifierMode)
{
    ASSERT_TRUE(start(ValueMap{{"modifiers", ValueList{"function", "shift"}}}));
    modifiers(super | ModifierKey::Shift);
    modifiers(super);
    EXPECT_EQ(sent(), QStringList{"onShortPress"});
}

TEST_F(GlobalHotkeyPluginTest, ASecondStartKeepsTheFirstCombination)
{
    ASSERT_TRUE(start(ValueMap{{"modifiers", ValueList{"control", "option"}}}));
    // The second start still answers true but does not restart watching, and its Shift-and-key
    // combination is ignored.
    ASSERT_TRUE(start(ValueMap{{"modifiers", ValueList{"shift"}}, {"keyCode", 53}}));
    EXPECT_EQ(keyboard.watchStarts, 1);
    modifiers(ModifierKey::Shift);
    modifiers(none);
    modifiers(ModifierKey::Control | ModifierKey::Option);
    modifiers(none);
    // Shift alone sent nothing; Control+Option gives the one short press.
    EXPECT_EQ(sent(), QStringList{"onShortPress"});
}

TEST_F(GlobalHotkeyPluginTest, StopDuringAHoldSendsNothingAndKeepsTheCombination)
{
    ASSERT_TRUE(start(ValueMap{{"modifiers", ValueList{"shift"}}}));
    modifiers(ModifierKey::Shift);
    // Stopping with Shift held drops the hold, so the second that follows brings no long press.
    EXPECT_TRUE(app.call(QStringLiteral("stopListening")).toBool());
    EXPECT_FALSE(keyboard.watching);
    clock.advance(1s);
    EXPECT_EQ(sent(), QStringList());

    // A null argument reuses the stored Shift combination; the first release sends nothing, as no
    // hold survived the stop.
    ASSERT_TRUE(start(platform::Value()));
    modifiers(none);
    modifiers(ModifierKey::Shift);
    modifiers(none);
    EXPECT_EQ(sent(), QStringList{"onShortPress"});
}

TEST_F(GlobalHotkeyPluginTest, AnEscapeKeyHotkeyIgnoresRepeatsAndEndsWhenTheKeyGoesUp)
{
    ASSERT_TRUE(start(ValueMap{{"modifiers", ValueList{"function"}}, {"keyCode", 53}}));
    // Key 53 without Function held is not the hotkey.
    keyDown(53, none);
    keyUp(53);
    EXPECT_EQ(sent(), QStringList());

    keyDown(53, super);
    // Repeats of the held key neither start a new hold nor send anything.
    keyDown(53, super, true);
    keyDown(53, super, true);
    // Super goes up first; the key's release still ends the press.
    modifiers(none);
    keyUp(53);
    EXPECT_EQ(sent(), QStringList{"onShortPress"});
}

TEST_F(GlobalHotkeyPluginTest, AnEmptyModifierListIsTheKeyAloneInKeyModeAndNothingInModifierMode)
{
    // With an empty list and key 6, the key alone is the combination.
    ASSERT_TRUE(start(ValueMap{{"modifiers", ValueList{}}, {"keyCode", 6}}));
    keyDown(6, none);
    keyUp(6);
    EXPECT_EQ(sent(), QStringList{"onShortPress"});
    app.call(QStringLiteral("stopListening"));
    app.received.clear();

    // Without a key, no modifier change may start a hold that none ends.
    ASSERT_TRUE(start(ValueMap{{"modifiers", ValueList{}}}));
    modifiers(ModifierKey::Shift);
    clock.advance(1s);
    modifiers(none);
    EXPECT_EQ(sent(), QStringList());
}

TEST_F(GlobalHotkeyPluginTest, ALostKeyReleaseDoesNotLeaveTheHotkeyDead)
{
    ASSERT_TRUE(start(ValueMap{{"modifiers", ValueList{"control"}}, {"keyCode", 53}}));
    keyDown(53, ModifierKey::Control);
    // 600ms passes the 500ms mark, so the long press goes out while the key is down.
    clock.advance(600ms);
    ASSERT_EQ(sent(), QStringList{"onLongPress"});
    // The release never came; a fresh press is a new hold.
    keyDown(53, ModifierKey::Control);
    keyUp(53);
    EXPECT_EQ(sent(), (QStringList{"onLongPress", "onShortPress"}));
    app.call(QStringLiteral("stopListening"));
    app.received.clear();

    ASSERT_TRUE(start(ValueMap{{"modifiers", ValueList{"control", "option"}}}));
    modifiers(ModifierKey::Control | ModifierKey::Option);
    // The focus moved and the keyboard is found up: the hold ends quietly.
    keyboard.events->keyboardResynced(none, {});
    clock.advance(1s);
    EXPECT_EQ(sent(), QStringList());
    // The next full press works as usual.
    modifiers(ModifierKey::Control | ModifierKey::Option);
    modifiers(none);
    EXPECT_EQ(sent(), QStringList{"onShortPress"});
}

TEST_F(GlobalHotkeyPluginTest, MistypedArgumentsFallBackWithoutAnError)
{
    struct Case
    {
        const char *name;
        platform::Value arguments;
        ModifierKeys press;
    };
    // A value that is not a map and a list of non-strings both fall back to Control+Option, while
    // a keyCode given as text is dropped, leaving Shift as a modifier-only hotkey.
    const Case cases[] = {
        {"not a map", platform::Value(QStringLiteral("control")), ModifierKey::Control | ModifierKey::Option},
        {"modifiers not strings", ValueMap{{"modifiers", ValueList{1, 2}}}, ModifierKey::Control | ModifierKey::Option},
        {"key code a text", ValueMap{{"modifiers", ValueList{"shift"}}, {"keyCode", "53"}}, ModifierKey::Shift},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        app.received.clear();
        ASSERT_TRUE(start(c.arguments));
        modifiers(c.press);
        modifiers(none);
        EXPECT_EQ(sent(), QStringList{"onShortPress"});
        // Stopping between cases lets the next start take its own combination, unlike a second
        // start while still listening.
        app.call(QStringLiteral("stopListening"));
    }
    // A name that is no modifier can never be held.
    app.received.clear();
    ASSERT_TRUE(start(ValueMap{{"modifiers", ValueList{"control", "hyper"}}}));
    modifiers(ModifierKey::Control | ModifierKey::Option | ModifierKey::Shift | super);
    modifiers(none);
    EXPECT_EQ(sent(), QStringList());
}

TEST_F(GlobalHotkeyPluginTest, AKeyboardThatCannotBeWatchedAnswersFalse)
{
    keyboard.canWatch = false;
    // The refusal reaches the caller as false and the plug-in does not count itself as listening.
    EXPECT_FALSE(start(ValueMap{{"modifiers", ValueList{"shift"}}}));
    EXPECT_FALSE(plugin.isListening());
    EXPECT_THROW(app.call(QStringLiteral("listenHarder")), platform::NotImplementedException);
}

TEST_F(GlobalHotkeyPluginTest, EscapeIsCapturedOnlyWhileListeningAndThePanelShows)
{
    // Escape listening starts and answers true, but nothing is captured until the panel shows.
    EXPECT_TRUE(app.call(QStringLiteral("startEscListening")).toBool());
    EXPECT_FALSE(keyboard.escapeCaptured);
    plugin.setMainPanelVisible(true);
    EXPECT_TRUE(keyboard.escapeCaptured);
    keyboard.events->escapePressed(none);
    // Escape is reported whatever modifiers are held.
    keyboard.events->escapePressed(ModifierKey::Shift);
    EXPECT_EQ(sent(), (QStringList{"onEscPress", "onEscPress"}));

    plugin.setMainPanelVisible(false);
    EXPECT_FALSE(keyboard.escapeCaptured);
    plugin.setMainPanelVisible(true);
    EXPECT_TRUE(app.call(QStringLiteral("startEscListening")).toBool());
    EXPECT_TRUE(app.call(QStringLiteral("stopEscListening")).toBool());
    EXPECT_FALSE(keyboard.escapeCaptured);
    // Stopping twice is not an error; both calls answer true.
    EXPECT_TRUE(app.call(QStringLiteral("stopEscListening")).toBool());

    keyboard.canCaptureEscape = false;
    // When the backend cannot capture Escape, starting answers false and nothing is captured.
    EXPECT_FALSE(app.call(QStringLiteral("startEscListening")).toBool());
    EXPECT_FALSE(keyboard.escapeCaptured);

    // Another program holds Escape: the caller hears so and nothing is reported.
    keyboard.canCaptureEscape = true;
    keyboard.escapeTaken = true;
    EXPECT_FALSE(app.call(QStringLiteral("startEscListening")).toBool());
    EXPECT_FALSE(plugin.isEscListening());
    keyboard.events->escapePressed(none);
    // The list is unchanged from the two earlier presses.
    EXPECT_EQ(sent(), (QStringList{"onEscPress", "onEscPress"}));
}

TEST_F(GlobalHotkeyPluginTest, AnEscapeHotkeyPressedWhileEscapeIsCapturedStaysTheHotkey)
{
    ASSERT_TRUE(start(ValueMap{{"modifiers", ValueList{"control"}}, {"keyCode", 53}}));
    plugin.setMainPanelVisible(true);
    ASSERT_TRUE(app.call(QStringLiteral("startEscListening")).toBool());

    // The second press of Control+Escape stops a recording instead of cancelling it.
    keyboard.events->escapePressed(ModifierKey::Control);
    // With Control held, the key down and up make the hotkey's short press, and no onEscPress is
    // sent for that captured Escape.
    keyDown(53, ModifierKey::Control);
    keyUp(53);
    EXPECT_EQ(sent(), QStringList{"onShortPress"});

    app.received.clear();
    // Without Control the same Escape is reported as an Escape press, and the key alone is not the
    // hotkey.
    keyboard.events->escapePressed(none);
    keyDown(53, none);
    keyUp(53);
    EXPECT_EQ(sent(), QStringList{"onEscPress"});
}

}
