/*
 * Checks the dictation language table and the interface-language settings. The table has 47 codes,
 * and supportedLanguages puts the "auto" and "same" entries in front of it, giving 49. The
 * interface tests install a LocaleSettings whose preferred-locale list comes from the fixture.
 * They check which calls write the appLanguage preference, and how unknown or unreadable stored
 * values fall back.
 */
#include "app/i18n/languages.h"
#include "app/support/preference_keys.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/interface_language.h"
#include "support/coro.h"
#include "support/temp_preferences.h"

#include <gtest/gtest.h>

using languages::LanguageEntry;

TEST(DictationLanguages, TableCodesAndSupportedLanguagesInOrder)
{
    const QStringList &codes = languages::allLanguageCodes();
    ASSERT_EQ(codes.size(), 47);
    EXPECT_EQ(codes.first(), "ar");
    EXPECT_EQ(codes.last(), "cy");
    // The two pseudo-codes exist only in the supported list, never among the table codes.
    EXPECT_FALSE(codes.contains("auto"));
    EXPECT_FALSE(codes.contains("same"));

    const QList<LanguageEntry> supported = languages::supportedLanguages();
    ASSERT_EQ(supported.size(), 49);
    EXPECT_EQ(supported.at(0), (LanguageEntry{"auto", "Auto-detect"}));
    EXPECT_EQ(supported.at(1), (LanguageEntry{"same", "Don't translate"}));
    // The rest must equal the whole table, so the supported list keeps table order after the two
    // extra entries.
    EXPECT_EQ(supported.mid(2), languages::dictationLanguageTable());
}

// Sorting compares raw character codes. Every upper-case initial comes before lower case, and
// U+00C4 (196) sorts after 'a' (97), giving Banana, Zebra, apple, then the accented name. The
// result is a new list; the table still has Basque second.
TEST(DictationLanguages, SortByNameUsesPlainCharacterOrderAndLeavesTheInputAlone)
{
    const QList<LanguageEntry> sorted = languages::sortLanguageEntriesByName(languages::dictationLanguageTable());
    EXPECT_EQ(sorted.first().name, "Arabic");
    EXPECT_EQ(sorted.last().name, "Welsh");
    EXPECT_EQ(languages::dictationLanguageTable().at(1).name, "Basque");
    for (qsizetype i = 1; i < sorted.size(); ++i)
        EXPECT_LT(sorted.at(i - 1).name, sorted.at(i).name);

    const QList<LanguageEntry> mixed{{"a", "apple"}, {"b", "Banana"}, {"c", "\u00c4pfel"}, {"d", "Zebra"}};
    EXPECT_EQ(languages::sortLanguageEntriesByName(mixed),
              (QList<LanguageEntry>{{"b", "Banana"}, {"d", "Zebra"}, {"a", "apple"}, {"c", "\u00c4pfel"}}));
}

namespace {

class InterfaceLanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The callback returns the fixture's preferred list, so tests control what the device
        // locale appears to be.
        LocaleSettings::setInstance(std::make_unique<LocaleSettings>([this] { return preferred; }));
    }
    // Cleared so the global does not keep a lambda that captures a destroyed fixture.
    void TearDown() override { LocaleSettings::setInstance(nullptr); }
    LocaleSettings &settings() { return LocaleSettings::instance(); }

    testsupport::TempPreferences prefs;
    QStringList preferred{"en-US"};
};

}

// saveSelectedLocale writes the code, and nullopt removes the key rather than storing an empty
// value.
TEST_F(InterfaceLanguageTest, SaveStoresAndNoCodeRemoves)
{
    runTask(locale::saveSelectedLocale(QString("de")));
    EXPECT_EQ(runTask(prefs.store().getString(prefkeys::appLanguage.key())), QString("de"));
    runTask(locale::saveSelectedLocale(std::nullopt));
    EXPECT_FALSE(runTask(prefs.store().containsKey(prefkeys::appLanguage.key())));
}

// setLanguage changes only the live setting. An unknown code picks English and stops following the
// device, nothing is stored, and nullopt goes back to following the device.
TEST_F(InterfaceLanguageTest, SetLanguageDoesNotStoreAndAnUnknownCodeGivesEnglish)
{
    runTask(locale::setLanguage(QString("xx")));
    EXPECT_EQ(settings().currentLocale(), AppLocale::en);
    EXPECT_FALSE(settings().followsDeviceLocale());
    EXPECT_FALSE(runTask(prefs.store().containsKey(prefkeys::appLanguage.key())));

    runTask(locale::setLanguage(std::nullopt));
    EXPECT_TRUE(settings().followsDeviceLocale());
}

// A stored unknown code loads as a fixed English choice, while a missing key follows the device
// locale.
TEST_F(InterfaceLanguageTest, LoadAppliesTheStoredChoiceOrFollowsTheSystem)
{
    runTask(prefs.store().setString(prefkeys::appLanguage.key(), "xx"));
    runTask(locale::loadSavedLocale());
    EXPECT_EQ(settings().currentLocale(), AppLocale::en);
    EXPECT_FALSE(settings().followsDeviceLocale());

    runTask(prefs.store().remove(prefkeys::appLanguage.key()));
    runTask(locale::loadSavedLocale());
    EXPECT_TRUE(settings().followsDeviceLocale());
}

// A value stored with the wrong type does not throw on load and is treated as no choice. With
// en-US preferred, the current locale is English.
TEST_F(InterfaceLanguageTest, AnUnreadableStoredValueFollowsTheSystem)
{
    runTask(prefs.store().setBool(prefkeys::appLanguage.key(), true));
    EXPECT_NO_THROW(runTask(locale::loadSavedLocale()));
    EXPECT_TRUE(settings().followsDeviceLocale());
    EXPECT_EQ(settings().currentLocale(), AppLocale::en);
}
