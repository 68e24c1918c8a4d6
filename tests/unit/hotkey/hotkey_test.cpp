/*
 * Tests hotkey preset storage and the global hotkey listener against a fake host serving the
 * hotkey channel. Presets are stored as strings in temporary preferences and loaded back into a
 * preset and a config. The listener turns the config into a startListening call with modifiers and
 * an optional key code. The host calls back with onShortPress, onLongPress and onEscPress to run
 * the callbacks from the first start, restarts wait on the fake clock, and stops are sent without
 * being awaited, so tests settle before reading the call log.
 */
#include "app/host_channels/host_messenger.h"
#include "app/hotkey/global_hotkey_listener.h"
#include "app/hotkey/hotkey_storage.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_host_channels.h"
#include "platform/log.h"
#include "support/coro.h"
#include "support/event_turns.h"
#include "support/log_capture.h"
#include "support/temp_preferences.h"

#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

using testsupport::settle;

namespace {

const QString hotkeyChannel = QString::fromLatin1(fakes::FakeHostChannels::hotkeyChannel);

struct Fixture
{
    Fixture() { host_channels::setMainMessenger(&messenger); }
    ~Fixture() { host_channels::setMainMessenger(nullptr); }

    // Writes the key the storage reads, so the listener's next start picks up this preset.
    void storePreset(const QString &name) { runTask(prefs.store().setString("selected_hotkey_preset", name)); }
    QVariantMap lastStart() const
    {
        // Walks the recorded calls newest first, so it returns the arguments of the most recent
        // startListening, or an empty map if there was none.
        for (auto it = host.calls.crbegin(); it != host.calls.crend(); ++it) {
            if (it->method == "startListening")
                return it->arguments.toMap();
        }
        return {};
    }

    testsupport::TempPreferences prefs;
    platform::BinaryMessenger messenger;
    fakes::FakeHostChannels host{messenger};
    fakes::FakeClock clock;
    // The listener takes the fake clock, and its restart waits on it.
    MacOSHotkeyListener listener{clock};
};

}

TEST(HotkeyPresets, StoredNamesAndWhatTheUserSees)
{
    struct Case { const char *stored; HotkeyPreset preset; const char *displayName; const char *keys; };
    // Nothing stored gives fnCtrl, and so do an unknown name and 'FnCtrl', which shows the stored
    // name is matched case-sensitively.
    const Case cases[] = {
        {nullptr, HotkeyPreset::fnCtrl, "Fn+Control", "Super+Ctrl"},
        {"ctrlOption", HotkeyPreset::ctrlOption, "Control+Option", "Ctrl+Alt"},
        {"fnShift", HotkeyPreset::fnShift, "Fn+Shift", "Super+Shift"},
        {"fnEscape", HotkeyPreset::fnEscape, "Fn+Escape", "Super+Esc"},
        {"ctrlEscape", HotkeyPreset::ctrlEscape, "Control+Escape", "Ctrl+Esc"},
        // A preset without a combination here keeps its name but listens as fnCtrl.
        {"altZ", HotkeyPreset::altZ, "Fn+Control", "Super+Ctrl"},
        {"noSuchPreset", HotkeyPreset::fnCtrl, "Fn+Control", "Super+Ctrl"},
        {"FnCtrl", HotkeyPreset::fnCtrl, "Fn+Control", "Super+Ctrl"},
    };
    for (const Case &c : cases) {
        testsupport::TempPreferences prefs;
        if (c.stored)
            runTask(prefs.store().setString("selected_hotkey_preset", c.stored));
        EXPECT_EQ(runTask(HotkeyStorage::loadHotkeyPreset()), c.preset) << c.stored;
        const HotkeyConfig config = runTask(HotkeyStorage::loadHotkeyConfig());
        EXPECT_EQ(config.hotkeyDisplayName, c.displayName) << c.stored;
        EXPECT_EQ(constants::hotkeyKeysLabel(config), c.keys) << c.stored;
    }
}

TEST(HotkeyPresets, SavingStoresTheValueNameAndTheTableKeepsItsOrder)
{
    testsupport::TempPreferences prefs;
    // The stored value is the enum value's own name, and it loads back as the same preset.
    runTask(HotkeyStorage::saveHotkeyPreset(HotkeyPreset::ctrlWinSpace));
    EXPECT_EQ(runTask(prefs.store().getString("selected_hotkey_preset")), QString("ctrlWinSpace"));
    EXPECT_EQ(runTask(HotkeyStorage::loadHotkeyPreset()), HotkeyPreset::ctrlWinSpace);

    QList<HotkeyPreset> offered;
    for (const HotkeyConfig &config : constants::availableHotkeyPresets())
        offered.append(config.preset);
    // Only these five are offered, in this order; ctrlWinSpace and altZ can be stored but are not
    // in the list.
    EXPECT_EQ(offered, (QList<HotkeyPreset>{HotkeyPreset::fnCtrl, HotkeyPreset::ctrlOption, HotkeyPreset::fnShift,
                                            HotkeyPreset::fnEscape, HotkeyPreset::ctrlEscape}));
}

TEST(HotkeyListener, TellsTheHostTheStoredCombinationAndLogsItsLinuxKeys)
{
    struct Case { const char *stored; QStringList modifiers; std::optional<qint64> keyCode; const char *keys; };
    const Case cases[] = {
        {"fnCtrl", {"function", "control"}, std::nullopt, "Super+Ctrl"},
        {"ctrlOption", {"control", "option"}, std::nullopt, "Ctrl+Alt"},
        {"fnEscape", {"function"}, 53, "Super+Esc"},
        {"ctrlEscape", {"control"}, 53, "Ctrl+Esc"},
        {"altZ", {"function", "control"}, std::nullopt, "Super+Ctrl"},
    };
    // Debug logging is switched on for the loop, and the guard switches it off when the test ends
    // so later tests are not affected.
    platform::setDebugLogEnabled(true);
    const auto quiet = qScopeGuard([] { platform::setDebugLogEnabled(false); });
    for (const Case &c : cases) {
        Fixture f;
        f.storePreset(c.stored);
        testsupport::LogCapture log;
        EXPECT_TRUE(runTask(f.listener.startListening([] {}, [] {}))) << c.stored;
        EXPECT_TRUE(log.lines.contains(QStringLiteral("Global hotkey listener started for ") + QString::fromLatin1(c.keys)))
            << log.lines.join('\n').toStdString();
        EXPECT_TRUE(f.listener.isListening());
        const QVariantMap sent = f.lastStart();
        EXPECT_EQ(sent.value("modifiers").toStringList(), c.modifiers) << c.stored;
        // keyCode is sent only for the Escape presets, as a 64-bit integer; the other presets send
        // modifiers alone.
        EXPECT_EQ(sent.contains("keyCode"), c.keyCode.has_value()) << c.stored;
        if (c.keyCode) {
            EXPECT_EQ(sent.value("keyCode").typeId(), QMetaType::LongLong);
            EXPECT_EQ(sent.value("keyCode").toLongLong(), *c.keyCode);
        }
    }
}

TEST(HotkeyListener, RunsTheFirstCallbacksUntilRestarted)
{
    Fixture f;
    QStringList ran;
    EXPECT_TRUE(runTask(f.listener.startListening([&] { ran << "short 1"; }, [&] { ran << "long 1"; })));
    // A second start while already listening sends no new startListening and keeps the first
    // callbacks, as the later presses show.
    EXPECT_TRUE(runTask(f.listener.startListening([&] { ran << "short 2"; }, [&] { ran << "long 2"; })));
    EXPECT_EQ(f.host.methods(hotkeyChannel), QStringList{"startListening"});

    // The host's short-press call is answered with null.
    EXPECT_TRUE(f.host.press("onShortPress").isNull());
    f.host.press("onLongPress");
    EXPECT_EQ(ran, (QStringList{"short 1", "long 1"}));

    f.storePreset("ctrlEscape");
    // Restart reads the preset again, sends stopListening, waits 100 ms on the fake clock and only
    // then sends startListening with the new callbacks. At 99 ms the log still holds just two
    // calls.
    auto restart = f.listener.restartListening([&] { ran << "short 3"; }, [&] { ran << "long 3"; });
    settle();
    EXPECT_EQ(f.host.methods(hotkeyChannel), (QStringList{"startListening", "stopListening"}));
    f.clock.advance(99ms);
    EXPECT_EQ(f.host.methods(hotkeyChannel).size(), 2);
    f.clock.advance(1ms);
    EXPECT_TRUE(runTask(std::move(restart)));
    EXPECT_EQ(f.host.methods(hotkeyChannel), (QStringList{"startListening", "stopListening", "startListening"}));
    EXPECT_EQ(f.lastStart().value("modifiers").toStringList(), QStringList{"control"});

    f.host.press("onShortPress");
    EXPECT_EQ(ran.last(), "short 3");
}

TEST(HotkeyListener, AHostThatDoesNotServeTheChannelMakesStartsFail)
{
    Fixture f;
    f.host.unserve(hotkeyChannel);
    // An unserved channel makes both starts answer false and leaves both flags off. With no main
    // messenger at all the start also answers false instead of throwing.
    EXPECT_FALSE(runTask(f.listener.startListening([] {})));
    EXPECT_FALSE(f.listener.isListening());
    EXPECT_FALSE(runTask(f.listener.startEscListening([] {})));
    EXPECT_FALSE(f.listener.isEscListening());

    host_channels::setMainMessenger(nullptr);
    EXPECT_FALSE(runTask(f.listener.startListening([] {})));
}

TEST(HotkeyListener, EscListeningAndStopsAreSentOnceEach)
{
    Fixture f;
    int escapes = 0;
    // Stops before any start send nothing, as the final call log shows.
    f.listener.stopEscListening();
    f.listener.stopListening();
    EXPECT_TRUE(runTask(f.listener.startListening([] {})));
    EXPECT_TRUE(runTask(f.listener.startEscListening([&] { ++escapes; })));
    f.host.press("onEscPress");
    // No long-press callback was given: a long press does nothing.
    f.host.press("onLongPress");
    // A method the listener does not know is answered with null.
    EXPECT_TRUE(f.host.press("somethingElse").isNull());
    EXPECT_EQ(escapes, 1);

    // Disposing twice sends each stop once, and settle lets those unawaited stops reach the host.
    f.listener.dispose();
    f.listener.dispose();
    settle();
    EXPECT_EQ(f.host.methods(hotkeyChannel),
              (QStringList{"startListening", "startEscListening", "stopListening", "stopEscListening"}));
    EXPECT_FALSE(f.listener.isListening());
    EXPECT_FALSE(f.listener.isEscListening());
}

// The panel that asked for Esc can go before the host answers: its stop must
// still reach the host, and the late answer must not turn watching back on.
TEST(HotkeyListener, AStopBeforeTheHostAnswersStillEndsEscWatching)
{
    Fixture f;
    auto start = f.listener.startEscListening([] {});
    f.listener.stopEscListening();
    // The start answers false because the stop came before the host's answer, and the late answer
    // does not set isEscListening.
    EXPECT_FALSE(runTask(std::move(start)));
    settle();
    EXPECT_EQ(f.host.methods(hotkeyChannel), (QStringList{"startEscListening", "stopEscListening"}));
    EXPECT_FALSE(f.listener.isEscListening());

    // A later start is not hurt by the stale one.
    EXPECT_TRUE(runTask(f.listener.startEscListening([] {})));
    EXPECT_TRUE(f.listener.isEscListening());
}

// Another program holds Escape: the host says no, and the caller learns it.
TEST(HotkeyListener, AHostThatCannotTakeEscapeMakesTheStartFail)
{
    Fixture f;
    f.host.answers.insert(QStringLiteral("startEscListening"), false);
    EXPECT_FALSE(runTask(f.listener.startEscListening([] {})));
    EXPECT_FALSE(f.listener.isEscListening());
    // After the refused start, isEscListening stays false and the stop sends nothing to the host.
    f.listener.stopEscListening();
    settle();
    EXPECT_EQ(f.host.methods(hotkeyChannel), QStringList{"startEscListening"});
}
