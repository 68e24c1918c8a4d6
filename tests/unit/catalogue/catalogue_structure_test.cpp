/*
 * Tests the structure check against the shipped catalogue files. The English file must parse with
 * a fixed number of key paths and links that resolve, and every shipped language file must then
 * give no problems. Each fault case edits a JSON copy of English, parses it as a language and
 * expects one problem text among the lines reported. The last test shows that the shapes a locale
 * is allowed pass with no problems at all.
 */
#include "catalogue_structure_check.h"

#include "app/i18n/catalogue_data.h"
#include "app/i18n/catalogue_units.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// A failed open is recorded as a test failure, but the read still happens and gives empty bytes.
QByteArray shippedFile(const QString &name)
{
    QFile file(CatalogueUnits::defaultDirectory() + QLatin1Char('/') + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

std::shared_ptr<const CatalogueData> parse(const QByteArray &json, const QString &name)
{
    return CatalogueData::parse(json, name);
}

int keyPathCount(const CatalogueData &data)
{
    return data.keyPaths().size();
}

TEST(CatalogueStructureTest, EnglishHasEveryKeyPathOfTheCatalogue)
{
    const auto english = parse(shippedFile(QStringLiteral("en.json")), QStringLiteral("en.json"));
    // The exact count fails whenever a key is added to or removed from en.json, so it must change
    // with the catalogue.
    EXPECT_EQ(keyPathCount(*english), 457);
    // English is checked with no second catalogue to resolve against.
    EXPECT_NO_THROW(english->checkLinks(nullptr));
    // Spot checks of paths in every form: plain, nested, a list item (deleteExplanations.5) and a
    // group line (v020.items.3.1).
    for (const char *path : {"recording.freeCreditsResetDate", "provider.monthlyMinutesFree", "onboarding.welcomeTitle",
                             "account.deleteExplanations.5", "information.changelog.v020.items.3.1",
                             "loginPage.explanation.line3", "modePicker.orArrowsRich", "spaceKey",
                             "mode.providerMissing", "mode.transcriptionModeTooltipLinux", "loginPage.waitingForBrowser",
                             "loginPage.cancelSignIn", "settingsUnreadable", "settingsEmpty", "settingsFolder",
                             "settingNotSaved", "recording.microphoneLost", "recording.soundServerSilent", "recording.copyText", "provider.showApiKey",
                             "provider.hideApiKey", "loginPage.signInTimedOut", "loginPage.browserNotOpened",
                             "account.session.signInNotRemoved", "updateFeedMissing", "updateServerUnreachable",
                             "updateFeedStatus", "updateFeedInvalid"})
        EXPECT_NE(english->entry(QString::fromLatin1(path)), nullptr) << path;
}

TEST(CatalogueStructureTest, EveryShippedLanguageFitsTheEnglishCatalogue)
{
    const auto english = parse(shippedFile(QStringLiteral("en.json")), QStringLiteral("en.json"));
    // Every .json file in the folder is treated as a language, so a file whose base name is no
    // interface language code fails the test.
    const QStringList files = QDir(CatalogueUnits::defaultDirectory()).entryList({QStringLiteral("*.json")});
    ASSERT_TRUE(files.contains(QStringLiteral("en.json")));
    for (const QString &name : files) {
        // Names the file in every failure raised during this iteration.
        SCOPED_TRACE(name.toStdString());
        const std::optional<AppLocale> locale = AppLocale::fromLanguageCode(QFileInfo(name).completeBaseName());
        ASSERT_TRUE(locale.has_value()) << "no interface language has this file's code";
        std::shared_ptr<const CatalogueData> language;
        // ASSERT ends the whole test at the first file that does not parse.
        ASSERT_NO_THROW(language = parse(shippedFile(name), name));
        const QStringList problems = checkCatalogueStructure(*english, *language, *locale);
        // All problems of one file are printed together, one per line.
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    }
}

// A language file made from English by one change, and the problem the check
// must find in it.
struct Fault
{
    // Also used as the gtest parameter name, so it must be unique and contain only letters and
    // digits.
    const char *name;
    // Edits the parsed English JSON in place. An empty change leaves English as it is, which tests
    // a locale whose allowed shape English does not meet.
    std::function<void(QJsonObject &)> change;
    // Matched as a substring of all problems joined, so it need not be a whole line.
    const char *problem;
    // de is allowed the English shapes and three children for the hotkey key.
    AppLocale locale = AppLocale::de;
};

// Returns a copy, so callers must insert the changed copy back into the root.
QJsonObject section(const QJsonObject &root, const QString &name)
{
    return root.value(name).toObject();
}

// Copy, change, write back; without the final insert the root would keep the old section.
void setIn(QJsonObject &root, const QString &sectionName, const QString &key, const QJsonValue &value)
{
    QJsonObject changed = section(root, sectionName);
    changed.insert(key, value);
    root.insert(sectionName, changed);
}

// Rebuilds information.changelog.<version> level by level, writing each changed copy back into its
// parent, innermost first.
void setChangelogItems(QJsonObject &root, const QString &version, const QJsonArray &items)
{
    QJsonObject information = section(root, QStringLiteral("information"));
    QJsonObject changelog = information.value(QStringLiteral("changelog")).toObject();
    QJsonObject entry = changelog.value(version).toObject();
    entry.insert(QStringLiteral("items"), items);
    changelog.insert(version, entry);
    information.insert(QStringLiteral("changelog"), changelog);
    root.insert(QStringLiteral("information"), information);
}

// The v030 shape that only pl, pt, ro, ru, sk, sv and uk may give.
QJsonArray fourGroups()
{
    return {QJsonArray{QStringLiteral("a"), QStringLiteral("b")}, QJsonArray{QStringLiteral("c"), QStringLiteral("d")},
            QJsonArray{QStringLiteral("e"), QStringLiteral("f")}, QJsonArray{QStringLiteral("g"), QStringLiteral("h")}};
}

class StructureFaultTest : public ::testing::TestWithParam<Fault>
{
};

TEST_P(StructureFaultTest, IsFound)
{
    // English is parsed from the original bytes; the language is parsed from the edited copy
    // serialized again, under the name xx.json.
    const QByteArray englishJson = shippedFile(QStringLiteral("en.json"));
    const auto english = parse(englishJson, QStringLiteral("en.json"));
    QJsonObject changed = QJsonDocument::fromJson(englishJson).object();
    GetParam().change(changed);
    const auto language = parse(QJsonDocument(changed).toJson(), QStringLiteral("xx.json"));
    // The case's locale decides the allowed shapes and the child count of the hotkey key.
    const QStringList problems = checkCatalogueStructure(*english, *language, GetParam().locale);
    EXPECT_TRUE(problems.join(QLatin1Char('\n')).contains(QString::fromUtf8(GetParam().problem)))
        << problems.join(QLatin1Char('\n')).toStdString();
}

// The last argument turns Fault::name into the name of each test.
INSTANTIATE_TEST_SUITE_P(
    Faults, StructureFaultTest,
    ::testing::Values(
        Fault{"missingKey",
              [](QJsonObject &root) {
                  // Removing a key that English has leaves its path missing.
                  QJsonObject recording = section(root, QStringLiteral("recording"));
                  recording.remove(QStringLiteral("ok"));
                  root.insert(QStringLiteral("recording"), recording);
              },
              "missing key \"recording.ok\""},
        Fault{"unknownKey",
              [](QJsonObject &root) { setIn(root, QStringLiteral("recording"), QStringLiteral("okay"), QStringLiteral("OK")); },
              "unknown key \"recording.okay\""},
        Fault{"renamedParameter",
              [](QJsonObject &root) {
                  // {n} replaces the English parameter, so the sorted name lists differ.
                  setIn(root, QStringLiteral("recording"), QStringLiteral("retry"), QStringLiteral("Retry ({n} left)"));
              },
              "\"recording.retry\" has parameters (n) instead of (retriesLeft)"},
        Fault{"lostLink",
              [](QJsonObject &root) {
                  // Writing the linked text out literally drops the embedded key.
                  setIn(root, QStringLiteral("mode"), QStringLiteral("noModes"), QStringLiteral("Click \"Create\""));
              },
              "\"mode.noModes\" embeds () instead of (mode.create)"},
        Fault{"danglingLink",
              [](QJsonObject &root) {
                  // @{...} embeds a key; mode.created is no key, so the link check throws and its
                  // message is the problem.
                  setIn(root, QStringLiteral("mode"), QStringLiteral("noModes"), QStringLiteral("@{mode.created}"));
              },
              "embeds \"mode.created\", which is no text of the catalogue"},
        Fault{"plainWhereRich",
              [](QJsonObject &root) {
                  // A plain string where English has an @rich object changes the kind.
                  setIn(root, QStringLiteral("modePicker"), QStringLiteral("orArrowsRich"), QStringLiteral("or arrows"));
              },
              "\"modePicker.orArrowsRich\" is of another kind than in English"},
        Fault{"richEndingWithTheSpan",
              [](QJsonObject &root) {
                  // Two children ending with the span; every rich key except the hotkey key needs
                  // three, whatever the locale.
                  setIn(root, QStringLiteral("modePicker"), QStringLiteral("hotkeyToCycleRich"),
                        QJsonObject{{QStringLiteral("@rich"), QJsonArray{QStringLiteral("Press "), QStringLiteral("{hotkey}")}}});
              },
              "\"modePicker.hotkeyToCycleRich\" must have 3 children"},
        Fault{"clickStartWithClosingRunWhereTheLanguageEndsWithTheSpan", [](QJsonObject &) {},
              "\"onboarding.clickStartToActivateHotkeyRich\" must have 2 children", AppLocale::fr},
        Fault{"shortList",
              [](QJsonObject &root) {
                  // Two items where English has six.
                  setIn(root, QStringLiteral("account"), QStringLiteral("deleteExplanations"),
                        QJsonArray{QStringLiteral("a"), QStringLiteral("b")});
              },
              "\"account.deleteExplanations\" has 2 items instead of 6"},
        Fault{"fourGroupsWhereEnglishHasThree",
              [](QJsonObject &root) { setChangelogItems(root, QStringLiteral("v030"), fourGroups()); },
              "\"information.changelog.v030.items\" has groups [2, 2, 2, 2] instead of [2, 2, 2]", AppLocale::bg},
        Fault{"threeGroupsWhereTheLanguageHasFour", [](QJsonObject &) {},
              "\"information.changelog.v030.items\" has groups [2, 2, 2] instead of [2, 2, 2, 2]", AppLocale::pl}),
    [](const auto &info) { return std::string(info.param.name); });

// Counterpart to the fault cases: sv may give four groups for v030, and fr may end the hotkey text
// with the span.
TEST(CatalogueStructureTest, ALanguageMayGiveTheShapesAllowedForIt)
{
    const QByteArray englishJson = shippedFile(QStringLiteral("en.json"));
    const auto english = parse(englishJson, QStringLiteral("en.json"));
    QJsonObject swedish = QJsonDocument::fromJson(englishJson).object();
    setChangelogItems(swedish, QStringLiteral("v030"), fourGroups());
    const auto language = parse(QJsonDocument(swedish).toJson(), QStringLiteral("sv.json"));
    // Compared with an empty list, so any other problem fails the test too.
    EXPECT_EQ(checkCatalogueStructure(*english, *language, AppLocale::sv), QStringList());

    QJsonObject french = QJsonDocument::fromJson(englishJson).object();
    QJsonObject onboarding = section(french, QStringLiteral("onboarding"));
    // The French text keeps the @{onboarding.startTestingHotkey} link, so its embedded keys still
    // match English.
    onboarding.insert(QStringLiteral("clickStartToActivateHotkeyRich"),
                      QJsonObject{{QStringLiteral("@rich"),
                                   QJsonArray{QStringLiteral("Cliquez sur \"@{onboarding.startTestingHotkey}\" pour activer "),
                                              QStringLiteral("{hotkey}")}}});
    french.insert(QStringLiteral("onboarding"), onboarding);
    const auto frenchData = parse(QJsonDocument(french).toJson(), QStringLiteral("fr.json"));
    EXPECT_EQ(checkCatalogueStructure(*english, *frenchData, AppLocale::fr), QStringList());
}

}
