/*
 * Tests the English catalogue through the typed Translations accessors and through lookup by path.
 * SetUp installs a fresh LocaleSettings instance and TearDown clears it, so no test sees another
 * test's locale. The cases cover parameters inserted without plural rules, embedded links, rich
 * texts around an inline span, and lists copied on every read. They also cover changelog groups,
 * which paths count as texts, and calling function and rich values by argument name.
 */
#include "app/i18n/catalogue_errors.h"
#include "app/i18n/current_translations.h"
#include "app/i18n/locale_settings.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

class EnglishCatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override { LocaleSettings::setInstance(std::make_unique<LocaleSettings>()); }
    void TearDown() override { LocaleSettings::setInstance(nullptr); }

    Translations english;
};

// std::get throws std::bad_variant_access on a span, so this is called only on children expected
// to be text runs.
QString runText(const RichText::Child &child)
{
    return std::get<QString>(child);
}

TEST_F(EnglishCatalogueTest, CurrentCatalogueIsEnglishBeforeAnyLanguageIsApplied)
{
    // t is the current catalogue; with no language applied it answers English.
    EXPECT_EQ(t.recording.ok(), QStringLiteral("OK"));
    EXPECT_EQ(LocaleSettings::instance().currentLocale(), AppLocale::en);
    EXPECT_EQ(t.locale(), AppLocale::en);
}

TEST_F(EnglishCatalogueTest, ParametersAreInsertedAsTheyAreWithoutPluralRules)
{
    EXPECT_EQ(english.recording.retry(2), QStringLiteral("Retry (2 left)"));
    // The count is inserted as it is and no plural form is chosen, so 1 gives "1 minutes"; the
    // singular needs the separate minute key.
    EXPECT_EQ(english.minutes(1), QStringLiteral("1 minutes"));
    EXPECT_EQ(english.minute(1), QStringLiteral("1 minute"));
    EXPECT_EQ(english.provider.monthlyMinutes(60), QStringLiteral("60 minutes/month"));
    EXPECT_EQ(english.provider.monthlyMinutesFree(60), QStringLiteral("60 minutes/month free"));
    EXPECT_EQ(english.recording.freeCreditsResetDate(QStringLiteral("May 1")),
              QStringLiteral("Free credits will be reset on May 1"));
    EXPECT_EQ(english.mode.downloadProgress(QStringLiteral("42")), QStringLiteral("Downloading... 42%"));
    // Two parameters, inserted in their places as 2/4.
    EXPECT_EQ(english.onboarding.yourSelectedLanguages(2, 4), QStringLiteral("Your selected languages (2/4):"));
    EXPECT_EQ(english.mode.modelCorrupted(QStringLiteral("ggml-base.bin")),
              QStringLiteral("Model file \"ggml-base.bin\" is corrupted. Please delete and re-download it."));
    EXPECT_EQ(english.version(QStringLiteral("1.2.1")), QStringLiteral("Version 1.2.1"));
    EXPECT_EQ(english.onboarding.pressHotkey(QStringLiteral("Ctrl+Space")), QStringLiteral("Press Ctrl+Space"));
    EXPECT_TRUE(english.mode.downloadModelMessage(QStringLiteral("75 MB"))
                    .endsWith(QStringLiteral("speech recognition.\n\nDo you want to proceed?")));
}

TEST_F(EnglishCatalogueTest, LinkedTextsEmbedTheLinkedKeys)
{
    EXPECT_EQ(english.mode.noModes(), QStringLiteral("No modes created yet. Click \"Create\" to add a new mode."));
    EXPECT_EQ(english.onboarding.reviewGuideAndStart(),
              QStringLiteral("Review the quick guide and click 'Get Started' to begin!"));
    EXPECT_EQ(english.onboarding.trOkGetStarted(), QStringLiteral("Great! Now you can click \"Continue\""));
    EXPECT_TRUE(english.recordingWindowBehaviorHint().contains(QStringLiteral("In the \"Auto-detect (Experimental)\" mode")));
    // step7 takes another text as its position, here the English trayPositionTop text.
    EXPECT_EQ(english.home.step7(english.home.trayPositionTop()),
              QStringLiteral("You can change app settings and modes by clicking the app icon in the system tray "
                             "at the top right and selecting \"Settings\""));
}

TEST_F(EnglishCatalogueTest, RichTextsPlaceTheGivenSpanBetweenTheirRuns)
{
    QWidget caps;
    // The span carries a widget pointer and its text; toPlainText puts that text in the place of
    // the span.
    const InlineSpan span{&caps, QStringLiteral("Ctrl+Space")};

    const RichText cycle = english.modePicker.hotkeyToCycleRich(span);
    ASSERT_EQ(cycle.children.size(), 3);
    EXPECT_EQ(runText(cycle.children[0]), QStringLiteral("Press "));
    EXPECT_EQ(std::get<InlineSpan>(cycle.children[1]).widget, &caps);
    EXPECT_EQ(runText(cycle.children[2]), QStringLiteral(" to cycle"));
    EXPECT_EQ(cycle.toPlainText(), QStringLiteral("Press Ctrl+Space to cycle"));

    // English keeps a closing run for this key, so it has three children, unlike languages that
    // end with the hotkey.
    const RichText activate = english.onboarding.clickStartToActivateHotkeyRich(span);
    ASSERT_EQ(activate.children.size(), 3);
    EXPECT_EQ(runText(activate.children[0]), QStringLiteral("Click \"Start testing\" to activate "));
    EXPECT_EQ(runText(activate.children[2]), QStringLiteral(" hotkey"));

    EXPECT_EQ(english.home.modeSwitchingTipRich(span).toPlainText(),
              QStringLiteral("Hold Ctrl+Space to quickly switch between modes"));
}

// Each read returns its own list: changing one copy leaves later reads unchanged.
TEST_F(EnglishCatalogueTest, ListsAreNewOnEveryRead)
{
    QStringList first = english.account.deleteExplanations();
    const QStringList second = english.account.deleteExplanations();
    ASSERT_EQ(first.size(), 6);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.last(), QStringLiteral("Are you absolutely sure you want to deactivate your account?"));
    first[0] = QStringLiteral("changed");
    EXPECT_EQ(english.account.deleteExplanations(), second);
}

TEST_F(EnglishCatalogueTest, ChangelogGroupsHaveTheirHeadingsAndLines)
{
    // Each group is its heading followed by its lines.
    const QList<QStringList> v021 = english.information.changelog.v021.items();
    EXPECT_EQ(v021, (QList<QStringList>{{QStringLiteral("Performance"), QStringLiteral("Slightly improved performance.")},
                                        {QStringLiteral("Bug fix"), QStringLiteral("Fixed logout/login flow.")}}));
    const QList<QStringList> v120 = english.information.changelog.v120.items();
    // Groups differ in length: v120 has four groups, the last with five lines.
    ASSERT_EQ(v120.size(), 4);
    EXPECT_EQ(v120.last().size(), 5);
    EXPECT_EQ(english.information.changelog.v120.title(), QStringLiteral("Version 1.2.0"));
    EXPECT_EQ(english.information.changelog.title(), QStringLiteral("Changelog"));
}

struct PathCase
{
    const char *path;
    std::optional<QString> text; // nothing: the path has no entry
};

class EnglishLookupTest : public EnglishCatalogueTest, public ::testing::WithParamInterface<PathCase>
{
};

TEST_P(EnglishLookupTest, AnswersTextsAndNothingElse)
{
    // Only single texts are answered. Sections, whole lists and whole groups give nothing, as do
    // indexes past the end and paths in another letter case.
    const std::optional<CatalogueValue> value = english[QString::fromUtf8(GetParam().path)];
    if (!GetParam().text) {
        EXPECT_FALSE(value.has_value());
        return;
    }
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->kind(), CatalogueValue::Kind::Text);
    EXPECT_EQ(value->text(), *GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, EnglishLookupTest,
    ::testing::Values(
        PathCase{"recording.ok", QStringLiteral("OK")}, PathCase{"settings", QStringLiteral("Settings")},
        PathCase{"account.session.title", QStringLiteral("Session")},
        PathCase{"mode.noModes", QStringLiteral("No modes created yet. Click \"Create\" to add a new mode.")},
        PathCase{"account.deleteExplanations.0",
                 QStringLiteral("By clicking \"Delete Account\", your account will be immediately deactivated and "
                                "data deletion will be scheduled. This includes:")},
        PathCase{"information.changelog.v121.items.1.1",
                 QStringLiteral("Reduced unnecessary error reports for improved performance.")},
        PathCase{"information.changelog.v110.items.2.0", QStringLiteral("Stability improvements")},
        PathCase{"recording", std::nullopt}, PathCase{"account.session", std::nullopt},
        PathCase{"account.deleteExplanations", std::nullopt}, PathCase{"account.deleteExplanations.6", std::nullopt},
        PathCase{"information.changelog.v121.items", std::nullopt},
        PathCase{"information.changelog.v121.items.0", std::nullopt},
        PathCase{"information.changelog.v121.items.2.0", std::nullopt},
        PathCase{"information.changelog.v110.items.2.3", std::nullopt},
        PathCase{"Recording.ok", std::nullopt}, PathCase{"recording.Retry", std::nullopt},
        PathCase{"", std::nullopt}, PathCase{"not.a.key", std::nullopt}));

TEST_F(EnglishCatalogueTest, FunctionValuesTakeTheKeysNamedArguments)
{
    // A function value reports its parameter names and is called with a map from name to value.
    const std::optional<CatalogueValue> title = english[QStringLiteral("mode.downloadModelTitle")];
    ASSERT_TRUE(title.has_value());
    EXPECT_EQ(title->kind(), CatalogueValue::Kind::Function);
    EXPECT_EQ(title->parameters(), QStringList{QStringLiteral("modelName")});
    EXPECT_EQ((*title)({{QStringLiteral("modelName"), QStringLiteral("Pro")}}), QStringLiteral("Download Pro"));

    const std::optional<CatalogueValue> version = english[QStringLiteral("version")];
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ((*version)({{QStringLiteral("version"), QStringLiteral("1.2.1")}}), english.version(QStringLiteral("1.2.1")));

    const std::optional<CatalogueValue> retry = english[QStringLiteral("recording.retry")];
    ASSERT_TRUE(retry.has_value());
    // Integer arguments are accepted as well as strings.
    EXPECT_EQ((*retry)({{QStringLiteral("retriesLeft"), 2}}), english.recording.retry(2));

    const std::optional<CatalogueValue> step7 = english[QStringLiteral("home.step7")];
    ASSERT_TRUE(step7.has_value());
    EXPECT_EQ((*step7)({{QStringLiteral("position"), QStringLiteral("x")}}), english.home.step7(QStringLiteral("x")));
}

TEST_F(EnglishCatalogueTest, FunctionValuesRefuseMissingAndUnknownArguments)
{
    const std::optional<CatalogueValue> selected = english[QStringLiteral("onboarding.yourSelectedLanguages")];
    ASSERT_TRUE(selected.has_value());
    // Both a missing argument and an extra one throw; only the exact two names succeed.
    EXPECT_THROW((*selected)({{QStringLiteral("selectedLanguagesLength"), 2}}), CatalogueArgumentException);
    EXPECT_THROW((*selected)({{QStringLiteral("selectedLanguagesLength"), 2},
                              {QStringLiteral("maxSelectedLangs"), 4},
                              {QStringLiteral("count"), 1}}),
                 CatalogueArgumentException);
    EXPECT_EQ((*selected)({{QStringLiteral("selectedLanguagesLength"), 2}, {QStringLiteral("maxSelectedLangs"), 4}}),
              QStringLiteral("Your selected languages (2/4):"));
}

TEST_F(EnglishCatalogueTest, RichValuesGiveTheSameSpanAsTheTypedKey)
{
    QWidget arrows;
    const InlineSpan span{&arrows, QStringLiteral("↑+↓")};
    const std::optional<CatalogueValue> value = english[QStringLiteral("modePicker.orArrowsRich")];
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->kind(), CatalogueValue::Kind::Rich);
    // A rich value is called with its parameter name and the span; any other name throws.
    const RichText viaPath = (*value)(QStringLiteral("arrows"), span);
    EXPECT_EQ(viaPath.children, english.modePicker.orArrowsRich(span).children);
    EXPECT_THROW((*value)(QStringLiteral("hotkey"), span), CatalogueArgumentException);
}

TEST_F(EnglishCatalogueTest, KeywordKeysKeepTheirTexts)
{
    // Keys that are C++ keywords get a trailing underscore on the typed accessor, while the path
    // keeps the plain key.
    EXPECT_EQ(english.mode.delete_(), QStringLiteral("Delete"));
    EXPECT_EQ(english.audio.auto_(), QStringLiteral("Default"));
    EXPECT_EQ(english[QStringLiteral("mode.delete")]->text(), QStringLiteral("Delete"));
}

}
