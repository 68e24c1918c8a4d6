/*
 * Drives HotkeyConfigPageState with a recording MainWindowAccess and a fake clock. open reads the
 * stored preset, falling back to fnCtrl when it cannot be read, and shows the keyboard 400 ms
 * later. choose tracks changes against the saved preset. save stores the choice and, when there is
 * a controller, restarts the listener. When the host refuses the new preset, the old preset is
 * stored and listened for again. slowSaves makes a save wait on the clock, so a page can be
 * destroyed in the middle of saving.
 */
#include "app/settings/pages/hotkey_config_page_state.h"
#include "fakes/fake_clock.h"
#include "platform/exception.h"
#include "support/coro.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The hotkey storage and the listener of the main window, as the road serves
// them; records what the page asked for.
class RecordingHotkeyAccess : public MainWindowAccess
{
public:
    // When this is false, the page stores the preset without restarting the listener.
    bool controller = true;
    // Acts as the persisted preset: saves overwrite it, and each restart records it.
    QString stored = QStringLiteral("fnShift");
    bool failLoad = false;
    // When set, a save answers a tick later on this clock.
    platform::Clock *slowSaves = nullptr;
    // Presets the host refuses to listen for.
    QStringList refused;
    // Every preset passed to saveHotkeyPreset, in order, including a restoring save after a
    // refusal.
    QStringList saves;
    // The preset stored at each restart. After a refusal it holds the refused preset followed by
    // the restored one.
    QStringList restartsWith;

    bool hasController() const override { return controller; }
    QCoro::Task<> showLoginWindow() override { co_return; }
    QCoro::Task<> restartHotkeyListener() override
    {
        // Recorded before the throw, so refused attempts appear in the list as well.
        restartsWith.append(stored);
        if (refused.contains(stored))
            throw Exception(QStringLiteral("Hotkey refused"));
        co_return;
    }
    QCoro::Task<> dismissPicker() override { co_return; }
    QCoro::Task<> onPickerReady() override { co_return; }
    QCoro::Task<> updatePickerIndex(qint64) override { co_return; }
    QCoro::Task<> selectPickerModeAndHide(qint64) override { co_return; }
    QCoro::Task<> refreshModes() override { co_return; }
    QCoro::Task<> rebuildTrayMenu() override { co_return; }
    QCoro::Task<QString> loadHotkeyPreset() override
    {
        if (failLoad)
            throw Exception(QStringLiteral("unreadable"));
        co_return stored;
    }
    QCoro::Task<> saveHotkeyPreset(QString preset) override
    {
        saves.append(preset);
        stored = preset;
        // stored is already updated before the save suspends, so the new value is visible while
        // the save waits for the clock to advance 1 ms.
        if (platform::Clock *clock = slowSaves) {
            auto pause = clock->sleep(std::chrono::milliseconds(1));
            co_await pause;
        }
    }
    QList<HotkeyPresetEntry> availableHotkeyPresets() const override
    {
        return {{QStringLiteral("fnCtrl"), QStringLiteral("Fn + Ctrl")},
                {QStringLiteral("ctrlOption"), QStringLiteral("Ctrl + Alt")},
                {QStringLiteral("fnShift"), QStringLiteral("Fn + Shift")}};
    }
    QCoro::Task<platform::Value> invokeHostChannel(QString, QString, platform::Value) override { co_return {}; }
};

}

class HotkeyConfigPageStateTest : public ::testing::Test
{
protected:
    RecordingHotkeyAccess access;
    fakes::FakeClock clock;
    // Declared after access and clock, so the state is destroyed before the objects it points to.
    HotkeyConfigPageState state{&access, clock};
};

TEST_F(HotkeyConfigPageStateTest, OpensOnTheSavedPresetAndShowsTheKeyboardAfter400ms)
{
    EXPECT_TRUE(state.isLoading());
    runTask(state.open());
    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(state.selectedPreset(), QStringLiteral("fnShift"));
    EXPECT_EQ(state.savedPreset(), QStringLiteral("fnShift"));
    EXPECT_FALSE(state.showKeyboard());
    // Advancing 399 ms and then 1 ms pins the delay to exactly 400 ms.
    clock.advance(std::chrono::milliseconds(399));
    EXPECT_FALSE(state.showKeyboard());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(state.showKeyboard());
}

TEST_F(HotkeyConfigPageStateTest, UnreadablePresetFallsBackToFnCtrl)
{
    access.failLoad = true;
    runTask(state.open());
    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(state.selectedPreset(), QStringLiteral("fnCtrl"));
    // Both the selection and the saved baseline take the fallback.
    EXPECT_EQ(state.savedPreset(), QStringLiteral("fnCtrl"));
}

TEST_F(HotkeyConfigPageStateTest, ChoosingTheSavedPresetAgainClearsTheChange)
{
    runTask(state.open());
    state.choose(QStringLiteral("ctrlOption"));
    EXPECT_TRUE(state.hasChanges());
    // hasChanges compares the selection with the saved preset. It does not track whether choose
    // was called.
    state.choose(QStringLiteral("fnShift"));
    EXPECT_FALSE(state.hasChanges());
}

TEST_F(HotkeyConfigPageStateTest, SaveStoresAndRestartsTheListener)
{
    runTask(state.open());
    state.choose(QStringLiteral("ctrlOption"));
    QSignalSpy saved(&state, &HotkeyConfigPageState::saved);
    EXPECT_TRUE(runTask(state.save()));
    EXPECT_EQ(access.saves, QStringList{QStringLiteral("ctrlOption")});
    EXPECT_EQ(access.restartsWith, QStringList{QStringLiteral("ctrlOption")});
    // After a successful save, the new preset becomes the baseline.
    EXPECT_FALSE(state.hasChanges());
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().first().toString(), QStringLiteral("Hotkey combination updated successfully"));
}

TEST_F(HotkeyConfigPageStateTest, SaveWithoutControllerOnlyStores)
{
    access.controller = false;
    runTask(state.open());
    state.choose(QStringLiteral("ctrlOption"));
    EXPECT_TRUE(runTask(state.save()));
    EXPECT_EQ(access.stored, QStringLiteral("ctrlOption"));
    EXPECT_TRUE(access.restartsWith.isEmpty());
}

TEST_F(HotkeyConfigPageStateTest, RefusedPresetIsReportedAndTheOldOneStaysActive)
{
    access.refused = QStringList{QStringLiteral("ctrlOption")};
    runTask(state.open());
    state.choose(QStringLiteral("ctrlOption"));
    QSignalSpy failed(&state, &HotkeyConfigPageState::failed);
    EXPECT_FALSE(runTask(state.save()));
    ASSERT_EQ(failed.size(), 1);
    // The exception text already carries its "Exception: " prefix after the page's own prefix.
    EXPECT_EQ(failed.first().first().toString(), QStringLiteral("Failed to update hotkey: Exception: Hotkey refused"));
    // fnShift is back in storage because the old preset was saved again after the restart threw.
    EXPECT_EQ(access.stored, QStringLiteral("fnShift"));
    EXPECT_EQ(access.restartsWith, (QStringList{QStringLiteral("ctrlOption"), QStringLiteral("fnShift")}));
    // The choice stays pending, so the user can try again.
    EXPECT_TRUE(state.hasChanges());
}

// The settings close while the preset is being stored (a hotkey press, the
// tray's recording item, a sign-out): the host still listens for the stored
// preset, or a refused one is still taken back.
TEST(HotkeyConfigPageStateClosing, ASaveFinishesOnTheMainWindowsSideWhenThePageGoes)
{
    // Both outcomes run in one loop. SCOPED_TRACE tags each failure with the refused flag.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        RecordingHotkeyAccess access;
        fakes::FakeClock clock;
        if (refused)
            access.refused = QStringList{QStringLiteral("ctrlOption")};
        auto state = std::make_unique<HotkeyConfigPageState>(&access, clock);
        runTask(state->open());
        state->choose(QStringLiteral("ctrlOption"));
        // Set after open, so only the save waits on the clock.
        access.slowSaves = &clock;
        auto saving = state->save();
        // The page is destroyed while the first save is still waiting on the clock.
        state.reset();
        // The first advance resumes the new preset's save. The second resumes the restoring save
        // in the refused case and does nothing otherwise.
        clock.advance(std::chrono::milliseconds(1));
        clock.advance(std::chrono::milliseconds(1));
        // The save task yields true when the new preset is kept and false when it is refused.
        EXPECT_EQ(runTask(std::move(saving)), !refused);
        EXPECT_EQ(access.restartsWith.first(), QStringLiteral("ctrlOption"));
        EXPECT_EQ(access.stored, refused ? QStringLiteral("fnShift") : QStringLiteral("ctrlOption"));
        EXPECT_EQ(access.restartsWith.size(), refused ? 2 : 1);
    }
}
