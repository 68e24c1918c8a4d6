/*
 * Tests ModesPageState, the model behind the modes settings page: the text lines of each mode
 * card, provider names, the delete rules, loading and deletion. Each state is built over a
 * RemoteModeManager. Some tests fill the manager's `modes` list directly. Others store modes with
 * ModeStorage under a MainHandlerFixture and run `loadModes` so the state reads them back.
 * Provider names come from the providers that exist when the state first loads.
 */
#include "app/settings/modes/modes_page_state.h"
#include "app/settings/remote_mode_manager.h"

#include "app/modes/mode_storage.h"
#include "provider_records.h"
#include "support/main_handler_fixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using settingsmodestest::addProvider;

namespace {

// Builds a Mode with input "auto", output "same", the given prompt and both trailing optionals
// empty. The display name is "Mode " followed by the id.
Mode mode(const QString &id, const QString &engine, const QString &prompt = {})
{
    return Mode{id, "Mode " + id, engine, "auto", "same", prompt, std::nullopt, std::nullopt};
}

TEST(ModesPageState, CardLinesNameTheEngineLanguagesAndAShortenedInstruction)
{
    RemoteModeManager manager;
    ModesPageState state(manager);
    // Fifty characters is the longest instruction shown whole. 50 'a's come back unchanged, while
    // 51 characters come back as the first 50 plus "...".
    const QString fifty(50, QChar('a'));

    EXPECT_EQ(state.cardLines(mode("1", "cloud")),
              (QStringList{"Provider: Murmelo Cloud", "Input: Auto-detect", "Output: Don't translate"}));
    EXPECT_EQ(state.cardLines(mode("2", "local", fifty)).last(), "Instructions: " + fifty);
    EXPECT_EQ(state.cardLines(mode("3", "local", fifty + "b")).last(), "Instructions: " + fifty + "...");
    EXPECT_EQ(state.providerNameForMode(mode("4", "local")), "Local Models");

    // Unknown engines, and a custom mode whose provider is not known to the page, show the raw value.
    Mode custom = mode("5", "custom");
    EXPECT_EQ(state.providerNameForMode(custom), "custom");
    // A model id that no provider known to the page owns still gives the raw engine value.
    custom.providerModelId = "model-1";
    EXPECT_EQ(state.providerNameForMode(custom), "custom");
    EXPECT_EQ(state.providerNameForMode(mode("6", "other")), "other");

    // A known code such as "de" is shown as its language name, and an unknown code "xx" is shown
    // as is. Index 1 is the input line and index 2 the output line.
    Mode german = mode("7", "cloud");
    german.inputLanguage = "de";
    german.outputLanguage = "xx";
    EXPECT_EQ(state.cardLines(german)[1], "Input: German");
    EXPECT_EQ(state.cardLines(german)[2], "Output: xx");
}

TEST(ModesPageState, TheLastModeCannotBeDeleted)
{
    RemoteModeManager manager;
    ModesPageState state(manager);
    // canDelete reads the manager's list as it stands: one mode gives false and two give true.
    // isLoading stays true because loadModes never ran.
    manager.modes = {mode("1", "cloud")};
    EXPECT_FALSE(state.canDelete());
    manager.modes.append(mode("2", "local"));
    EXPECT_TRUE(state.canDelete());
    EXPECT_TRUE(state.isLoading());
}

TEST(ModesPageState, TheFirstLoadReadsTheProvidersOnce)
{
    testsupport::MainHandlerFixture main;
    addProvider("p1", "Work Whisper", "m1");
    Mode first = mode("A", "custom");
    first.providerModelId = "m1";
    Mode second = mode("B", "custom");
    second.providerModelId = "m2";
    // Mode A uses m1, which belongs to provider p1. Mode B uses m2, which no provider owns until
    // later in the test.
    runTask(ModeStorage::reorderModes({first, second}));

    RemoteModeManager manager;
    ModesPageState state(manager);
    QSignalSpy changes(&state, &ModesPageState::changed);
    runTask(state.loadModes());
    EXPECT_FALSE(state.isLoading());
    EXPECT_GE(changes.count(), 1);
    ASSERT_EQ(state.modes().size(), 2);
    EXPECT_EQ(state.providerNameForMode(state.modes()[0]), "Work Whisper");

    // A provider added while the page is open is named only on the next opening.
    addProvider("p2", "Later", "m2");
    // Reloading through the manager refreshes the modes but not the provider names read at first
    // load, so B still shows its raw engine "custom".
    runTask(manager.loadModes());
    EXPECT_EQ(state.providerNameForMode(state.modes()[1]), "custom");
}

TEST(ModesPageState, DeletingAsksFirstAndNeverTakesTheLastMode)
{
    testsupport::MainHandlerFixture main;
    runTask(ModeStorage::reorderModes({mode("A", "cloud"), mode("B", "local")}));
    RemoteModeManager manager;
    ModesPageState state(manager);
    runTask(state.loadModes());
    int questions = 0;
    QStringList notices;
    // Builds the confirmation callback that deleteMode awaits. Each call counts one question and
    // answers the fixed yes or no.
    auto answer = [&](bool yes) {
        return [&questions, yes]() -> QCoro::Task<bool> {
            ++questions;
            co_return yes;
        };
    };
    auto notice = [&](QString text) { notices << text; };

    // Trace: a no keeps both modes, and a yes removes A. Deleting B, now the last mode, gives the
    // notice without asking, so two questions are counted and storage keeps one mode.
    runTask(state.deleteMode("A", answer(false), notice));
    EXPECT_EQ(state.modes().size(), 2);
    runTask(state.deleteMode("A", answer(true), notice));
    ASSERT_EQ(state.modes().size(), 1);
    EXPECT_EQ(state.modes()[0].id, "B");
    runTask(state.deleteMode("B", answer(true), notice));
    EXPECT_EQ(state.modes().size(), 1);
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(notices, QStringList{"Cannot delete the last mode"});
    EXPECT_EQ(runTask(ModeStorage::getModes()).size(), 1);
}

}
