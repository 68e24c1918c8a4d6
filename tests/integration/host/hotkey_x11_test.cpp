#include "fakes/fake_clock.h"
#include "host/global_hotkey_plugin.h"
#include "host/linux/x11_display.h"
#include "host/linux/x11_hotkey_backend.h"
#include "platform/engine.h"
#include "support/host_channel_client.h"
#include "support/log_capture.h"
#include "x11_test_support.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using platform::ValueList;
using platform::ValueMap;

// The real keyboard watcher under the test X server; xdotool presses the keys.
// The long-press time runs on a clock the test moves, so the holds are exact.
class HotkeyOnX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_X11();
        display = host::X11Display::open();
        ASSERT_TRUE(display && display->hasRawKeyEvents());
        plugin = std::make_unique<host::GlobalHotkeyPlugin>(
            engine.messenger(), std::make_unique<host::X11HotkeyBackend>(display), clock);
    }

    // Presses keys and lets their events reach the plug-in and its calls the app.
    void keys(const QStringList &arguments)
    {
        ASSERT_TRUE(x11test::xdotool(arguments)) << arguments.join(' ').toStdString();
        settle();
    }
    void settle()
    {
        // One round trip puts every event the server made so far into our queue.
        display->checked([] {});
        display->dispatchPending();
        app.settle();
    }
    // The calls the app received are `expected`, once those sent have arrived.
    void expectReceived(const QStringList &expected)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return app.received == expected; }, 30000))
            << app.received.join(' ').toStdString();
    }

    platform::Engine engine{0, {}};
    fakes::FakeClock clock;
    std::shared_ptr<host::X11Display> display;
    std::unique_ptr<host::GlobalHotkeyPlugin> plugin;
    testsupport::HostChannelClient app{QStringLiteral("global_hotkey_listener"), engine.messenger()};
};

TEST_F(HotkeyOnX11, ATapIsOneShortPressAndAHoldOneLongPressWithOtherModifiersHeld)
{
    struct Preset
    {
        const char *name;
        ValueMap arguments;
        const char *combination;
        const char *otherModifier;
    };
    const Preset presets[] = {
        {"Fn+Control", ValueMap{{"modifiers", ValueList{"function", "control"}}}, "super+ctrl", "shift"},
        {"Control+Escape", ValueMap{{"modifiers", ValueList{"control"}}, {"keyCode", 53}}, "ctrl+Escape", "alt"},
    };
    for (const Preset &preset : presets) {
        SCOPED_TRACE(preset.name);
        ASSERT_EQ(app.call("startListening", preset.arguments), platform::Value(true));
        keys({"keydown", preset.otherModifier});

        keys({"keydown", preset.combination});
        keys({"keyup", preset.combination});
        expectReceived({"onShortPress"});

        app.received.clear();
        // The hold is timed from the press on: the time moves once the press is in.
        const int waitsBefore = clock.pendingSleepers();
        keys({"keydown", preset.combination});
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingSleepers() > waitsBefore; }, 30000));
        clock.advance(700ms);
        expectReceived({"onLongPress"});
        keys({"keyup", preset.combination});
        EXPECT_EQ(app.received, QStringList{"onLongPress"});

        keys({"keyup", preset.otherModifier});
        app.received.clear();
        app.call("stopListening");
    }
}

TEST_F(HotkeyOnX11, EscapeGoesToUsWhileListeningAndToTheFocusedWindowAfter)
{
    x11test::TextFieldClient field;
    ASSERT_TRUE(field.focus());
    plugin->setMainPanelVisible(true);
    ASSERT_EQ(app.call("startEscListening"), platform::Value(true));

    keys({"key", "Escape"});
    keys({"type", "a"});
    ASSERT_TRUE(field.waitForLine("text:a"));
    expectReceived({"onEscPress"});
    EXPECT_FALSE(field.lines().contains("escape"));

    ASSERT_EQ(app.call("stopEscListening"), platform::Value(true));
    keys({"key", "Escape"});
    keys({"type", "b"});
    ASSERT_TRUE(field.waitForLine("text:ab"));
    EXPECT_TRUE(field.lines().contains("escape"));
    EXPECT_EQ(app.received, QStringList{"onEscPress"});
}

// Another X client's passive grab of Escape, on its own connection.
class EscapeHeldElsewhere
{
public:
    EscapeHeldElsewhere() : m_display(XOpenDisplay(nullptr))
    {
        for (const unsigned int state : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
            XGrabKey(m_display, XKeysymToKeycode(m_display, XK_Escape), state, DefaultRootWindow(m_display), False,
                     GrabModeAsync, GrabModeAsync);
        XSync(m_display, False);
    }
    ~EscapeHeldElsewhere() { XCloseDisplay(m_display); }

private:
    Display *m_display;
};

TEST_F(HotkeyOnX11, WhenAnotherClientHoldsEscapeTheStartAnswersFalseAndSaysSoOnce)
{
    plugin->setMainPanelVisible(true);
    {
        EscapeHeldElsewhere other;
        testsupport::LogCapture log;
        EXPECT_EQ(app.call("startEscListening"), platform::Value(false));
        EXPECT_EQ(app.call("startEscListening"), platform::Value(false));
        EXPECT_EQ(log.lines.count("Escape is taken by another program"), 1) << log.lines.join('\n').toStdString();
        EXPECT_FALSE(plugin->isEscListening());
    }
    // Once the other client lets go, Escape can be taken again.
    ASSERT_EQ(app.call("startEscListening"), platform::Value(true));
    keys({"key", "Escape"});
    expectReceived({"onEscPress"});
    app.call("stopEscListening");
}

TEST_F(HotkeyOnX11, AnEscapeHotkeyStaysTheHotkeyWhileEscapeIsCaptured)
{
    ASSERT_EQ(app.call("startListening", ValueMap{{"modifiers", ValueList{"control"}}, {"keyCode", 53}}),
              platform::Value(true));
    plugin->setMainPanelVisible(true);
    ASSERT_EQ(app.call("startEscListening"), platform::Value(true));
    keys({"key", "ctrl+Escape"});
    keys({"key", "Escape"});
    expectReceived({"onShortPress", "onEscPress"});
    app.call("stopEscListening");
}

}
