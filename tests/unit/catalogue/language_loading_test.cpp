/*
 * Tests how LocaleSettings loads interface languages. Each test writes catalogue files through
 * CatalogueTestFiles, switches with setLocale (a task that runTask runs to completion), then reads
 * texts through the global `t`, a provider or a settings object's own translations. The fixture
 * installs a fresh LocaleSettings instance before each test and clears it after, so a language
 * switched to in one test never carries into the next. The cases cover English fallback, entries
 * refused for not fitting English, caching of loaded languages, failed loads that leave the
 * current language in place, synchronous building, and windows that each keep their own language.
 */
#include "catalogue_test_files.h"

#include "app/i18n/catalogue_errors.h"
#include "app/i18n/catalogue_units.h"
#include "app/i18n/current_translations.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/translation_provider.h"
#include "app/i18n/translations.h"
#include "app/startup/app_startup_steps.h"
#include "app/ui/engine_window.h"
#include "platform/engine.h"
#include "support/coro.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A German file that gives a few keys; everything else falls back to English.
const QByteArray partialGerman = R"json({
  "recording": { "ok": "In Ordnung", "retry": "Nochmal ({retriesLeft} übrig)" },
  "mode": { "create": "Erstellen" },
  "settings": "Einstellungen",
  "autoDetect": "Automatisch",
  "account": { "deleteExplanations": ["a", "b", "c", "d", "e", "f"] },
  "modePicker": { "hotkeyToCycleRich": { "@rich": ["Drücke ", "{hotkey}", " zum Wechseln"] } },
  "audio": { "inputDevice": "Eingabe {device}" }
})json";

class LanguageLoadingTest : public ::testing::Test
{
protected:
    // A freshly made LocaleSettings reports English (the last two tests rely on it), so every test
    // starts from English with `t` following this instance.
    void SetUp() override { LocaleSettings::setInstance(std::make_unique<LocaleSettings>()); }
    void TearDown() override { LocaleSettings::setInstance(nullptr); }

    LocaleSettings &settings() { return LocaleSettings::instance(); }

    // Tests write language files here by language code before switching; remove is used to show
    // that a loaded language no longer needs its file.
    CatalogueTestFiles files;
};

TEST_F(LanguageLoadingTest, SwitchingMakesTheLanguageCurrent)
{
    files.write(QStringLiteral("de"), partialGerman);
    // setLocale yields the locale it made current. An explicit switch also stops following the
    // device locale, as checked below.
    EXPECT_EQ(runTask(settings().setLocale(AppLocale::de)), AppLocale::de);
    EXPECT_EQ(settings().currentLocale(), AppLocale::de);
    EXPECT_EQ(t.locale(), AppLocale::de);
    EXPECT_EQ(t.recording.ok(), QStringLiteral("In Ordnung"));
    // The German entry takes {retriesLeft}; passing 2 gives "Nochmal (2 übrig)".
    EXPECT_EQ(t.recording.retry(2), QStringLiteral("Nochmal (2 übrig)"));
    EXPECT_FALSE(settings().followsDeviceLocale());
}

TEST_F(LanguageLoadingTest, MissingEntriesFallBackToEnglishInTheLanguagesWords)
{
    files.write(QStringLiteral("de"), partialGerman);
    runTask(settings().setLocale(AppLocale::de));

    // The German file has no "recording.stop", so the English text is used.
    EXPECT_EQ(t.recording.stop(), QStringLiteral("Stop"));
    // English texts embed the German words of the keys they link to.
    EXPECT_EQ(t.mode.noModes(), QStringLiteral("No modes created yet. Click \"Erstellen\" to add a new mode."));
    // Lookup by key path renders the same text as the typed member, links included.
    EXPECT_EQ(t[QStringLiteral("mode.noModes")]->text(), t.mode.noModes());
    EXPECT_TRUE(t.recordingWindowBehaviorHint().contains(QStringLiteral("\"Automatisch\"")));
    // step7 fills {position} with "oben" and ends with the embedded "settings" key, which the
    // German file gives as "Einstellungen".
    EXPECT_TRUE(t.home.step7(QStringLiteral("oben")).endsWith(QStringLiteral("\"Einstellungen\"")));
    // List items are addressed by index: item 5 is the sixth entry, "f".
    EXPECT_EQ(t[QStringLiteral("account.deleteExplanations.5")]->text(), QStringLiteral("f"));
    // Changelog lines are addressed by group and line; the German file has none, so the English
    // line comes back.
    EXPECT_EQ(t[QStringLiteral("information.changelog.v121.items.1.1")]->text(),
              QStringLiteral("Reduced unnecessary error reports for improved performance."));
    // An unknown key path gives an empty optional rather than a text.
    EXPECT_FALSE(t[QStringLiteral("recording.nothing")].has_value());
}

TEST_F(LanguageLoadingTest, AnEntryThatCannotStandInForEnglishIsNotUsed)
{
    // "audio.inputDevice" takes no parameter in English: callers could not fill it.
    files.write(QStringLiteral("de"), partialGerman);
    runTask(settings().setLocale(AppLocale::de));
    // The German entry has a {device} parameter that English lacks, so it is dropped and the
    // English text shown, while the load itself still succeeds.
    EXPECT_EQ(t.audio.inputDevice(), QStringLiteral("Input Device"));
}

TEST_F(LanguageLoadingTest, ALanguageIsLoadedOnceAndKept)
{
    files.write(QStringLiteral("de"), partialGerman);
    runTask(settings().setLocale(AppLocale::de));
    // Kept so that identity after switching back can be compared.
    const std::shared_ptr<const Translations> first = settings().translationsFor(AppLocale::de);
    // With the file gone, the second switch to German can only succeed by reusing what was loaded
    // the first time.
    files.remove(QStringLiteral("de"));

    runTask(settings().setLocale(AppLocale::en));
    EXPECT_EQ(t.recording.ok(), QStringLiteral("OK"));
    runTask(settings().setLocale(AppLocale::de));
    // The very same object comes back: a language is not rebuilt on switching back.
    EXPECT_EQ(settings().translationsFor(AppLocale::de), first);
    EXPECT_EQ(t.recording.ok(), QStringLiteral("In Ordnung"));
}

// One way a German file can be unusable; name becomes the test's name suffix.
struct BrokenFile
{
    const char *name;
    std::optional<QByteArray> contents; // nothing: the file is missing
};

class FailedLoadTest : public LanguageLoadingTest, public ::testing::WithParamInterface<BrokenFile>
{
};

TEST_P(FailedLoadTest, ReachesTheCallerAndChangesNothing)
{
    // French is made current first so that a failed German load can be seen to leave French in
    // place.
    files.write(QStringLiteral("fr"), R"({"recording": {"ok": "D'accord"}})");
    runTask(settings().setLocale(AppLocale::fr));
    if (GetParam().contents)
        files.write(QStringLiteral("de"), *GetParam().contents);

    EXPECT_THROW(runTask(settings().setLocale(AppLocale::de)), CatalogueLoadException);
    EXPECT_EQ(settings().currentLocale(), AppLocale::fr);
    // A failed language leaves nothing cached.
    EXPECT_EQ(settings().translationsFor(AppLocale::de), nullptr);

    // Nothing is stuck: once the file is sound the language loads.
    files.write(QStringLiteral("de"), partialGerman);
    // The failure is not remembered: once a sound file is written, the same switch succeeds.
    EXPECT_EQ(runTask(settings().setLocale(AppLocale::de)), AppLocale::de);
}

// Each value is a file that must be refused with CatalogueLoadException; the lambda names each
// instance after BrokenFile::name, so names must stay unique and valid as test names.
INSTANTIATE_TEST_SUITE_P(
    Files, FailedLoadTest,
    ::testing::Values(BrokenFile{"missing", std::nullopt}, BrokenFile{"notJson", QByteArray("{ \"recording\": ")},
                      BrokenFile{"notAnObject", QByteArray("[\"OK\"]")},
                      BrokenFile{"badKey", QByteArray(R"({"recording": {"o k": "OK"}})")},
                      BrokenFile{"unmatchedBrace", QByteArray(R"({"recording": {"ok": "O{K"}})")},
                      BrokenFile{"linkToNothing", QByteArray(R"({"mode": {"noModes": "@{mode.nothing}"}})")},
                      BrokenFile{"linkToItself", QByteArray(R"({"mode": {"create": "x @{mode.create}"}})")},
                      BrokenFile{"linkCycle", QByteArray(R"({"mode": {"create": "@{settings}"}, "settings": "@{mode.create}"})")},
                      // Found by fuzzing: cycles through a key that embeds the link back
                      // once rendering picks the English text (no stand-in) or the file's own.
                      BrokenFile{"cycleThroughTheEnglishText", QByteArray(R"({"settings": "@{home.step7}", "home": {"step7": "Schritt"}})")},
                      BrokenFile{"cycleThroughAnEmbeddingKey", QByteArray(R"({"settings": "@{home.step7}", "home": {"step7": "{position} @{settings}"}})")},
                      BrokenFile{"richWithoutSpan", QByteArray(R"({"modePicker": {"orArrowsRich": {"@rich": ["a", "b"]}}})")},
                      BrokenFile{"numberValue", QByteArray(R"({"recording": {"ok": 1}})")}),
    [](const auto &info) { return std::string(info.param.name); });

// buildSync needs the language already loaded: English needs no file, German throws until build()
// has read its file.
TEST_F(LanguageLoadingTest, BuildingSynchronouslyNeedsALoadedLanguage)
{
    files.write(QStringLiteral("de"), partialGerman);
    EXPECT_EQ(AppLocale(AppLocale::en).buildSync()->recording.ok(), QStringLiteral("OK"));
    EXPECT_THROW(AppLocale(AppLocale::de).buildSync(), CatalogueNotLoadedException);

    const std::shared_ptr<Translations> built = runTask(AppLocale(AppLocale::de).build());
    EXPECT_EQ(built->locale(), AppLocale::de);
    // Each build makes a new root over the loaded file.
    const std::shared_ptr<Translations> again = AppLocale(AppLocale::de).buildSync();
    // Each build makes a new root, yet the loaded German text is still used.
    EXPECT_NE(again, built);
    EXPECT_EQ(again->recording.ok(), QStringLiteral("In Ordnung"));
}

// Through the start-up's own wiring: the main window and an extra window each
// get a provider, and a switch in either leaves the other's language alone.
TEST_F(LanguageLoadingTest, EachWindowsStartUpGivesItALanguageOfItsOwn)
{
    files.write(QStringLiteral("de"), partialGerman);
    platform::Engine mainEngine(0, {});
    platform::Engine pickerEngine(1, {QStringLiteral("multi_window")});
    EngineWindow mainWindow;
    EngineWindow pickerWindow;
    AppStartupSteps mainSteps(mainEngine, mainWindow, false);
    AppStartupSteps pickerSteps(pickerEngine, pickerWindow, true);
    // Providers are looked up only after runWelcome has run for both windows.
    mainSteps.runWelcome();
    pickerSteps.runWelcome();
    TranslationProvider &mainTexts = TranslationProvider::of(mainWindow.root());
    TranslationProvider &pickerTexts = TranslationProvider::of(pickerWindow.root());
    // The main window's provider holds the global instance, the one the fixture installs.
    EXPECT_EQ(&mainTexts.settings(), &settings()) << "the main window's language is the one `t` follows";

    runTask(pickerTexts.settings().setLocale(AppLocale::de));
    EXPECT_EQ(pickerTexts.translations().recording.ok(), QStringLiteral("In Ordnung"));
    // Switching the picker's language leaves the main window and the global instance in English.
    EXPECT_EQ(mainTexts.locale(), AppLocale::en);
    EXPECT_EQ(settings().currentLocale(), AppLocale::en);

    runTask(pickerTexts.settings().setLocale(AppLocale::en));
    // And the other way round: the main window's switch leaves the picker in English.
    runTask(mainTexts.settings().setLocale(AppLocale::de));
    EXPECT_EQ(mainTexts.locale(), AppLocale::de);
    EXPECT_EQ(pickerTexts.locale(), AppLocale::en);
}

TEST_F(LanguageLoadingTest, EachWindowKeepsItsOwnLanguage)
{
    files.write(QStringLiteral("de"), partialGerman);
    // A separately made LocaleSettings keeps English while the global instance switches to German.
    LocaleSettings picker;
    runTask(settings().setLocale(AppLocale::de));
    EXPECT_EQ(picker.currentLocale(), AppLocale::en);
    EXPECT_EQ(picker.translations().recording.ok(), QStringLiteral("OK"));
    EXPECT_EQ(settings().translations().recording.ok(), QStringLiteral("In Ordnung"));
}

}
