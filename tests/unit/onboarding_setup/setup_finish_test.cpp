/*
 * Checks which modes the set-up step stores when the user finishes its languages stage. Each test
 * walks a fresh state to that stage, toggles language chips, runs nextStage and reads the stored
 * modes back through ModeStorage. The expected lists always start with the "default" mode. After
 * it comes one same-language mode per chosen language, in the order chosen, then one translation
 * mode per ordered pair. nexts counts how often the finish callback fired, so a failed or repeated
 * finish can be told from a missing one.
 */
#include "app/modes/mode_storage.h"
#include "app/support/preference_keys.h"
#include "setup_fixture.h"
#include "support/coro.h"

#include <QSignalSpy>

namespace {

class SetupFinishTest : public SetupTest
{
protected:
    // A fresh step walked to its languages stage, as after Back from the next step.
    std::unique_ptr<SetupStepState> stateOnLanguages()
    {
        // Runs the audio stage's nextStage, lets the hotkey listener start, then sends a short
        // press so the hotkey stage allows a second nextStage.
        auto state = makeState();
        runTask(state->nextStage());
        settle();
        press();
        runTask(state->nextStage());
        EXPECT_EQ(state->stage(), SetupStage::languages);
        return state;
    }

    static QStringList modeNames()
    {
        // Keeps the store's order, so the tests can compare ordering as well as content.
        QStringList names;
        for (const Mode &mode : runTask(ModeStorage::getModes()))
            names.append(mode.name);
        return names;
    }
};

}

TEST_F(SetupFinishTest, ContinueWithoutTouchingTheChipsMakesOneEnglishMode)
{
    auto state = stateOnLanguages();
    runTask(state->nextStage());
    EXPECT_EQ(nexts, 1);
    const QList<Mode> modes = runTask(ModeStorage::getModes());
    // With only the preselected English there are two modes: the default one and a single English
    // mode with no pair.
    ASSERT_EQ(modes.size(), 2);
    EXPECT_EQ(modes.at(0).id, "default");
    EXPECT_TRUE(modes.at(1).id.startsWith("mode_en_same_"));
    EXPECT_EQ(modes.at(1).name, "English");
    EXPECT_EQ(modes.at(1).transcriptionMode, "cloud");
    EXPECT_EQ(modes.at(1).inputLanguage, "en");
    EXPECT_EQ(modes.at(1).outputLanguage, "same");
}

TEST_F(SetupFinishTest, ModesFollowTheOrderOfChoice)
{
    auto state = stateOnLanguages();
    state->toggleLanguage("de", true);
    state->toggleLanguage("en", false);
    state->toggleLanguage("fr", true);
    runTask(state->nextStage());
    // English is dropped, so only German and French remain, in the order they were picked; two
    // languages give two single modes and two pairs.
    EXPECT_EQ(modeNames(), (QStringList{"Automatic Mode", "German", "French", "German \u2192 French", "French \u2192 German"}));
}

TEST_F(SetupFinishTest, FourLanguagesMakeSixteenModes)
{
    auto state = stateOnLanguages();
    for (const char *code : {"de", "fr", "it"})
        state->toggleLanguage(QString::fromLatin1(code), true);
    runTask(state->nextStage());
    const QStringList names = modeNames();
    // One default, four single modes and 4 × 3 = 12 ordered pairs make 17.
    ASSERT_EQ(names.size(), 17);
    EXPECT_EQ(names.mid(1, 4), (QStringList{"English", "German", "French", "Italian"}));
    EXPECT_EQ(names.at(5), "English \u2192 German");
    // Pairs run by source in choice order, then target in choice order, so Italian's last pair
    // targets French.
    EXPECT_EQ(names.last(), "Italian \u2192 French");
}

TEST_F(SetupFinishTest, FinishingTwiceNeverDuplicatesTheModes)
{
    auto first = stateOnLanguages();
    first->toggleLanguage("de", true);
    // A double click: the second press comes while the first still runs.
    auto click = first->nextStage();
    // Both tasks exist before either runs, so the guard must hold across an unfinished first call,
    // not just after it.
    auto again = first->nextStage();
    runTask(std::move(click));
    runTask(std::move(again));
    EXPECT_EQ(nexts, 1);
    const QStringList once{"Automatic Mode", "English", "German", "English \u2192 German", "German \u2192 English"};
    EXPECT_EQ(modeNames(), once);

    // Back from the next step, then Continue again with the same languages.
    first.reset();
    auto second = stateOnLanguages();
    second->toggleLanguage("de", true);
    runTask(second->nextStage());
    EXPECT_EQ(nexts, 2);
    EXPECT_EQ(modeNames(), once);

    // A language added on the way back adds only what is new.
    second.reset();
    auto third = stateOnLanguages();
    third->toggleLanguage("fr", true);
    runTask(third->nextStage());
    // Only the third state's English and French are selected, yet the German modes stay; existing
    // modes are kept and only missing ones are appended.
    EXPECT_EQ(modeNames(), once + QStringList({"French", "English \u2192 French", "French \u2192 English"}));
}

TEST_F(SetupFinishTest, AStoreFailureShowsTheNoticeAndMovesOnAllTheSame)
{
    auto state = stateOnLanguages();
    // A non-list value under the saved-modes key makes reading the mode list fail during
    // finishing.
    runTask(platform::Preferences::instance().setString(prefkeys::savedModes.key(), QStringLiteral("not a list")));
    QSignalSpy failures(state.get(), &SetupStepState::failed);
    runTask(state->nextStage());
    // The error text reaches the failed signal once, and the step still moves on (nexts is 1).
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().first().toString().startsWith("Failed to create modes: Exception: Invalid mode list"))
        << failures.first().first().toString().toStdString();
    EXPECT_EQ(nexts, 1);
}
