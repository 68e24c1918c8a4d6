/*
 * Tests ModeStorage against a temporary preference store, reading and writing the saved-modes key
 * directly to check the exact stored text. It covers creating the default mode when the list is
 * absent or empty, and failing on corrupt text without writing anything. It also covers save,
 * update and delete with duplicate ids, rewriting legacy entries, and reordering. Finally it
 * checks generating modes from chosen language codes. The helpers go around ModeStorage's read
 * path, so stored state is checked independently of the code under test.
 */
#include "app/support/preference_keys.h"
#include "app/modes/active_mode_manager.h"
#include "app/modes/mode_storage.h"
#include "platform/exception.h"
#include "support/coro.h"
#include "support/temp_preferences.h"

#include <gtest/gtest.h>

namespace {

// Builds a cloud mode with automatic input language, same output language, an empty prompt and
// both optional fields unset.
Mode cloudMode(const QString &id, const QString &name)
{
    return Mode{id, name, "cloud", "auto", "same", "", std::nullopt, std::nullopt};
}

class ModeStorageTest : public ::testing::Test
{
protected:
    // Returns the raw stored text, or nullopt when the key is absent, so tests can check exact
    // bytes as well as absence.
    std::optional<QString> stored() { return runTask(prefs.store().getString(prefkeys::savedModes.key())); }
    void store(const QString &text) { runTask(prefs.store().setString(prefkeys::savedModes.key(), text)); }
    // Parses the stored text with Mode's own reader. An absent key reads as "[]" and gives an
    // empty list, while corrupt text makes this throw.
    QStringList storedIds()
    {
        QStringList ids;
        for (const Mode &mode : Mode::listFromJsonText(stored().value_or("[]").toUtf8()))
            ids.append(mode.id);
        return ids;
    }
    // reorderModes writes the list as given without reading the old value, so it can seed state
    // even over corrupt text.
    void storeModes(const QList<Mode> &modes) { runTask(ModeStorage::reorderModes(modes)); }

    testsupport::TempPreferences prefs;
};

}

TEST_F(ModeStorageTest, AbsentOrEmptyListCreatesAndStoresTheDefaultMode)
{
    // Runs once with the key removed and once with "[]". Both must return the default mode alone
    // and persist it as a one-element array.
    for (const std::optional<QString> &initial : {std::optional<QString>(), std::optional<QString>("[]")}) {
        if (initial)
            store(*initial);
        else
            runTask(prefs.store().remove(prefkeys::savedModes.key()));
        const QList<Mode> modes = runTask(ModeStorage::getModes());
        ASSERT_EQ(modes.size(), 1);
        EXPECT_EQ(modes.first().toJsonText(), ModeStorage::defaultMode().toJsonText());
        EXPECT_EQ(stored(), QString::fromUtf8('[' + ModeStorage::defaultMode().toJsonText() + ']'));
    }
}

TEST_F(ModeStorageTest, CorruptListFailsWithoutWritingOrTouchingOtherKeys)
{
    runTask(prefs.store().setString(prefkeys::activeModeId.key(), "keep"));
    runTask(prefs.store().setBool(prefkeys::onboardingCompleted.key(), true));
    // The entry lacks required fields, so every path that reads the list must throw.
    const QString corrupt = R"([{"id":"a"}])";
    store(corrupt);

    EXPECT_THROW(runTask(ModeStorage::getModes()), Exception);
    EXPECT_THROW(runTask(ModeStorage::saveMode(cloudMode("b", "B"))), Exception);
    EXPECT_THROW(runTask(ModeStorage::updateMode(cloudMode("a", "A"))), Exception);
    EXPECT_THROW(runTask(ModeStorage::deleteMode("a")), Exception);
    EXPECT_THROW(runTask(ActiveModeManager::getActiveMode()), Exception);
    EXPECT_THROW(runTask(ActiveModeManager::ensureActiveMode()), Exception);

    // After all the throws, the stored text, the active id and the onboarding flag must be
    // unchanged.
    EXPECT_EQ(stored(), corrupt);
    EXPECT_EQ(runTask(prefs.store().getString(prefkeys::activeModeId.key())), QString("keep"));
    EXPECT_EQ(runTask(prefs.store().getBool(prefkeys::onboardingCompleted.key())), true);

    // Reordering does not read: it replaces the corrupt value.
    storeModes({cloudMode("c", "C")});
    EXPECT_EQ(storedIds(), QStringList{"c"});
}

TEST_F(ModeStorageTest, SaveAppendsEvenADuplicateIdAndDeleteRemovesEveryCopy)
{
    storeModes({cloudMode("a", "A")});
    runTask(ModeStorage::saveMode(cloudMode("b", "B")));
    // saveMode appends without checking for an existing id, giving a, b, a; the following
    // deleteMode removes both copies of "a".
    runTask(ModeStorage::saveMode(cloudMode("a", "A again")));
    EXPECT_EQ(storedIds(), (QStringList{"a", "b", "a"}));

    runTask(ModeStorage::deleteMode("a"));
    EXPECT_EQ(storedIds(), QStringList{"b"});
}

TEST_F(ModeStorageTest, SaveOnAnEmptyStoreKeepsTheDefaultModeFirst)
{
    // With no stored list, the read inside saveMode yields the default mode, so "default" comes
    // before "b" in what is written.
    runTask(ModeStorage::saveMode(cloudMode("b", "B")));
    EXPECT_EQ(storedIds(), (QStringList{"default", "b"}));
}

TEST_F(ModeStorageTest, UpdateReplacesOnlyTheFirstMatchAndWritesNothingForAnUnknownId)
{
    storeModes({cloudMode("a", "A"), cloudMode("b", "B"), cloudMode("a", "A2")});
    // Only the first "a" is renamed; the third entry keeps "A2".
    runTask(ModeStorage::updateMode(cloudMode("a", "Renamed")));
    const QList<Mode> modes = runTask(ModeStorage::getModes());
    EXPECT_EQ(modes.at(0).name, "Renamed");
    EXPECT_EQ(modes.at(2).name, "A2");

    // Byte-identical value afterwards: nothing was rewritten.
    const QString legacy = R"([{"id":"a","name":"A","transcriptionMode":"local","inputLanguage":"auto",)"
                           R"("outputLanguage":"same","prompt":"","whisperModel":"pro"}])";
    store(legacy);
    runTask(ModeStorage::updateMode(cloudMode("zzz", "Z")));
    EXPECT_EQ(stored(), legacy);
}

TEST_F(ModeStorageTest, AnyWriteConvertsALegacyEntry)
{
    store(R"([{"id":"a","name":"A","transcriptionMode":"local","inputLanguage":"auto",)"
          R"("outputLanguage":"same","prompt":"","whisperModel":"pro"}])");
    // Saving rewrites the whole list, so the untouched legacy entry "a" is converted as a side
    // effect.
    runTask(ModeStorage::saveMode(cloudMode("b", "B")));
    const QString value = stored().value();
    EXPECT_TRUE(value.contains(R"("localModel":"pro")"));
    EXPECT_FALSE(value.contains("whisperModel"));
}

TEST_F(ModeStorageTest, DeletingTheOnlyModeStoresAnEmptyListAndTheDefaultReturns)
{
    storeModes({cloudMode("a", "A")});
    runTask(ModeStorage::deleteMode("a"));
    // Deleting the last mode stores "[]" rather than the default. The following deleteMode reads
    // that empty list as the default mode, removes nothing and writes the default back.
    EXPECT_EQ(stored(), QString("[]"));
    runTask(ModeStorage::deleteMode("missing"));
    EXPECT_EQ(storedIds(), QStringList{"default"});
}

TEST_F(ModeStorageTest, ReorderWritesTheGivenListUnchanged)
{
    storeModes({cloudMode("a", "A"), cloudMode("b", "B")});
    QList<Mode> modes = runTask(ModeStorage::getModes());
    std::swap(modes[0], modes[1]);
    runTask(ModeStorage::reorderModes(modes));
    EXPECT_EQ(stored(), QString::fromUtf8(Mode::listToJsonText(modes)));
    EXPECT_EQ(storedIds(), (QStringList{"b", "a"}));
}

TEST_F(ModeStorageTest, ModesFromChosenLanguages)
{
    // Two languages give one default, two same-language modes and two ordered pairs, five modes in
    // all.
    runTask(ModeStorage::createModesFromSelectedLanguages({"en", "de"}));
    const QList<Mode> modes = runTask(ModeStorage::getModes());
    ASSERT_EQ(modes.size(), 5);
    EXPECT_EQ(modes.at(0).id, "default");
    struct Expected
    {
        const char *idPrefix;
        const char *name;
        const char *input;
        const char *output;
    };
    // Expected order: same-language modes in selection order, then each ordered pair of different
    // languages, grouped by input language. Id prefixes differ between the two kinds.
    const Expected expected[] = {
        {"mode_en_same_", "English", "en", "same"},
        {"mode_de_same_", "German", "de", "same"},
        {"en_de_", "English \u2192 German", "en", "de"},
        {"de_en_", "German \u2192 English", "de", "en"},
    };
    for (int i = 0; i < 4; ++i) {
        const Mode &mode = modes.at(i + 1);
        const QString prefix = QString::fromUtf8(expected[i].idPrefix);
        EXPECT_TRUE(mode.id.startsWith(prefix)) << mode.id.toStdString();
        // The id part after the prefix must parse as an integer.
        bool isNumber = false;
        mode.id.mid(prefix.size()).toLongLong(&isNumber);
        EXPECT_TRUE(isNumber) << mode.id.toStdString();
        EXPECT_EQ(mode.name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(mode.transcriptionMode, "cloud");
        EXPECT_EQ(mode.inputLanguage, expected[i].input);
        EXPECT_EQ(mode.outputLanguage, expected[i].output);
        EXPECT_EQ(mode.prompt, "");
        EXPECT_FALSE(mode.localModel);
        EXPECT_FALSE(mode.providerModelId);
    }
}

TEST_F(ModeStorageTest, ModesFromUnknownLanguageCodesAreNamedByCode)
{
    storeModes({cloudMode("a", "A")});
    // Codes without a known name, here "xx" and "yy", are used as their own name. Three codes give
    // 3 single modes and 6 pairs, appended after the existing "A" with no default added because
    // the list was not empty.
    runTask(ModeStorage::createModesFromSelectedLanguages({"xx", "fr", "yy"}));
    QStringList names;
    for (const Mode &mode : runTask(ModeStorage::getModes()))
        names.append(mode.name);
    EXPECT_EQ(names, (QStringList{"A", "xx", "French", "yy", "xx \u2192 French", "xx \u2192 yy", "French \u2192 xx",
                                  "French \u2192 yy", "yy \u2192 xx", "yy \u2192 French"}));
}

TEST_F(ModeStorageTest, ModesFromNoLanguagesWriteNothing)
{
    // An empty selection writes nothing, so the key stays absent and not even the default mode is
    // stored.
    runTask(ModeStorage::createModesFromSelectedLanguages({}));
    EXPECT_FALSE(stored());
}
