/*
 * Drives startup::runEngine against a RecordingStartupSteps double and checks, through the call
 * names it records, which startup steps run and in what order. It compares a main launch with a
 * "multi_window" launch. Each fixture owns a temporary preference store, so launch-at-login flags
 * written by one run are seen by the next run in the same test. Tests that install their own
 * platform::Preferences reset it to null before their temporary directory goes away. The last test
 * calls parseWindowArgument directly, the parser behind the window-name errors.
 */
#include "app/support/preference_keys.h"
#include "app/startup/app_startup.h"
#include "platform/exception.h"
#include "recording_startup_steps.h"
#include "support/coro.h"
#include "support/temp_preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AppStartupTest : public ::testing::Test
{
protected:
    // runTask makes the coroutine engine synchronous, so each test can call run several times and
    // inspect the double between runs.
    void run(const QStringList &arguments) { runTask(startup::runEngine(steps, arguments)); }
    // Reads straight from the store, so nullopt means the key was never written; tests rely on
    // this to tell "not stored" apart from "stored false".
    std::optional<bool> storedBool(const prefkeys::BoolKey &key) { return runTask(prefs.store().getBool(key.key())); }

    testsupport::TempPreferences prefs;
    // Shared with the engine for the whole test; loops that need a clean record either replace it
    // or clear its calls.
    std::shared_ptr<RecordingStartupSteps> steps = std::make_shared<RecordingStartupSteps>();
};

// Only Exception is caught, and its text is returned. A run that throws nothing returns the fixed
// "no failure", so an unexpected success shows as a text mismatch. Any other exception type still
// escapes and fails the test.
QString failureText(std::function<void()> run)
{
    try {
        run();
    } catch (const Exception &error) {
        return error.text();
    }
    return QStringLiteral("no failure");
}

}

// On an empty store the first run turns launch at login on and stores both flags. After the user
// disables it, the second run must not turn it back on, because autoStartConfigured is already
// true.
TEST_F(AppStartupTest, MainWindowStartsInOrderAndAppliesTheLaunchAtLoginDefaultOnce)
{
    run({});
    // Migrations run before launch at login, and the main root is always the last step of a main
    // launch.
    EXPECT_EQ(steps->calls, (QStringList{"crash reporting", "window manager", "saved locale", "migrations", "launch at login",
                                         "version", "tags", "main root"}));
    const QMap<QString, QString> tags{{"platform", "linux"}, {"app_version", "1.2.0"}};
    // The whole map is compared, so an extra or missing tag fails as well as a wrong value.
    EXPECT_EQ(steps->tags, tags);
    EXPECT_TRUE(runTask(steps->autostart->isEnabled()));
    EXPECT_EQ(storedBool(prefkeys::autoStartEnabled), true);
    EXPECT_EQ(storedBool(prefkeys::autoStartConfigured), true);

    // The user turns it off later; the next start leaves that choice alone.
    runTask(steps->autostart->disable());
    run({});
    EXPECT_FALSE(runTask(steps->autostart->isEnabled()));
}

// A preferences file cut off in the middle of a key cannot be parsed. Startup must still reach the
// main root and report the problem exactly once, directly after it.
TEST_F(AppStartupTest, SettingsThatDidNotReadAreReportedWithTheKeptCopy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text ends inside a key name, so the file is unreadable rather than empty.
    file.write(R"({"murmelo.onboarding_completed": true, "murmelo.saved_mo)");
    file.close();
    // Replacing the global Preferences instance makes startup read this file instead of the
    // fixture's store.
    platform::Preferences::setInstance(std::make_unique<platform::Preferences>(path));
    run({});
    EXPECT_EQ(steps->calls.count("unreadable preferences"), 1);
    EXPECT_EQ(steps->calls.indexOf("unreadable preferences"), steps->calls.indexOf("main root") + 1);
    ASSERT_TRUE(steps->openingProblem.has_value());
    EXPECT_EQ(steps->openingProblem->kind, platform::Preferences::OpeningProblem::Kind::unreadable);
    // The reported path is the one Preferences itself reports for the kept copy. The copy at that
    // path must still start with the original bytes.
    EXPECT_EQ(steps->openingProblem->path, platform::Preferences::instance().openingProblem()->path);
    QFile kept(steps->openingProblem->path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().startsWith(R"({"murmelo.onboarding_completed": true)"));
    // Cleared here so the global instance does not outlive the temporary directory it points into.
    platform::Preferences::setInstance(nullptr);
}

// An empty file and a directory at the file's path are each reported with their own kind. Unlike
// the unreadable case nothing is moved: the reported path is the original one, and a folder stays
// a folder.
TEST_F(AppStartupTest, AnEmptySettingsFileOrAFolderInItsPlaceIsReportedToo)
{
    using Kind = platform::Preferences::OpeningProblem::Kind;
    for (const Kind kind : {Kind::empty, Kind::folder}) {
        SCOPED_TRACE(int(kind));
        // A fresh double for each kind, so call counts and the recorded problem do not carry over
        // from the previous iteration.
        steps = std::make_shared<RecordingStartupSteps>();
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        if (kind == Kind::empty)
            ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly));
        else
            ASSERT_TRUE(QDir().mkpath(path));
        platform::Preferences::setInstance(std::make_unique<platform::Preferences>(path));
        run({});
        EXPECT_EQ(steps->calls.count("unreadable preferences"), 1);
        ASSERT_TRUE(steps->openingProblem.has_value());
        EXPECT_EQ(steps->openingProblem->kind, kind);
        EXPECT_EQ(steps->openingProblem->path, path) << "nothing is moved";
        EXPECT_EQ(QFileInfo(path).isDir(), kind == Kind::folder);
        platform::Preferences::setInstance(nullptr);
    }
}

// With autoStartConfigured stored as false, startup neither enables nor disables launch at login,
// whatever the current state. autoStartEnabled is never written.
TEST_F(AppStartupTest, ConfiguredFalseIsNeitherEnabledNorDisabled)
{
    runTask(prefs.store().setBool(prefkeys::autoStartConfigured.key(), false));
    for (bool enabled : {false, true}) {
        // Both starting states are tried: false must stay false (not enabled), and true must stay
        // true (not disabled).
        steps->autostart->setEnabled(enabled);
        run({});
        EXPECT_EQ(runTask(steps->autostart->isEnabled()), enabled);
    }
    EXPECT_EQ(storedBool(prefkeys::autoStartEnabled), std::nullopt);
}

// When enabling fails, neither flag is stored and startup still ends at the main root. Because
// autoStartConfigured stays absent, the next start tries again and then stores it.
TEST_F(AppStartupTest, FailedEnablingStoresNothingAndIsTriedAgain)
{
    steps->autostart->setFailing(true);
    run({});
    EXPECT_EQ(storedBool(prefkeys::autoStartEnabled), std::nullopt);
    EXPECT_EQ(storedBool(prefkeys::autoStartConfigured), std::nullopt);
    EXPECT_EQ(steps->calls.last(), "main root");

    steps->autostart->setFailing(false);
    run({});
    EXPECT_EQ(storedBool(prefkeys::autoStartConfigured), true);
}

TEST_F(AppStartupTest, LaunchAtLoginSetUpFailureDoesNotStopStartUp)
{
    // Here the set-up step itself fails, rather than the enable call. Startup must still reach the
    // main root with nothing stored.
    steps->launchAtLoginSetUpFails = true;
    run({});
    EXPECT_EQ(steps->calls.last(), "main root");
    EXPECT_EQ(storedBool(prefkeys::autoStartConfigured), std::nullopt);
}

// A multi_window launch skips the window manager, migrations, launch at login, version and tags
// steps. The "window" value in the JSON argument picks the root: modePicker gets a prepare step
// and receives the id as windowId, while welcome ignores the extra key.
TEST_F(AppStartupTest, ExtraWindowsRunTheNamedRoot)
{
    steps->window = {7, R"({"window":"Windows.modePicker"})"};
    run({"multi_window", "7", steps->window.argument});
    EXPECT_EQ(steps->calls, (QStringList{"crash reporting", "current window", "saved locale",
                                         "prepare mode picker", "mode picker"}));
    EXPECT_EQ(steps->modePickerArguments, (QVariantMap{{"windowId", qint64(7)}}));

    steps->calls.clear();
    steps->window = {8, R"({"window":"Windows.welcome","extra":1})"};
    run({"multi_window", "8", steps->window.argument});
    EXPECT_EQ(steps->calls,
              (QStringList{"crash reporting", "current window", "saved locale", "welcome"}));
}

// Each bad argument fails with an error naming what was received. Text that is not a JSON object
// gives a TypeError quoting the raw argument. An object without a known name gives "not found"
// with that name: null when absent or null, and a number as text. The match is case-sensitive. An
// empty argument counts as an empty object, not a TypeError.
TEST_F(AppStartupTest, UnknownOrMissingWindowNameFailsWithTheNameInTheText)
{
    struct Case
    {
        const char *argument;
        const char *text;
    } const cases[] = {
        {"", R"(Exception: Window name "null" not found)"},
        {"{}", R"(Exception: Window name "null" not found)"},
        {"not json", R"(TypeError: The window argument "not json" is not a JSON object)"},
        {"[1,2]", R"(TypeError: The window argument "[1,2]" is not a JSON object)"},
        {"null", R"(TypeError: The window argument "null" is not a JSON object)"},
        {R"({"window":"Windows.settings"})", R"(Exception: Window name "Windows.settings" not found)"},
        {R"({"window":null})", R"(Exception: Window name "null" not found)"},
        {R"({"window":3})", R"(Exception: Window name "3" not found)"},
        {R"({"window":"windows.welcome"})", R"(Exception: Window name "windows.welcome" not found)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argument);
        steps->calls.clear();
        steps->window = {3, QString::fromUtf8(c.argument)};
        EXPECT_EQ(failureText([&] { run({"multi_window", "3", steps->window.argument}); }), QString::fromUtf8(c.text));
        // No root may have started before the error.
        EXPECT_FALSE(steps->calls.contains("welcome"));
        EXPECT_FALSE(steps->calls.contains("mode picker"));
    }
}

// Only an exact, case-sensitive "multi_window" as the first argument selects the extra-window
// path. In a later position, or in other case, the main path runs.
TEST_F(AppStartupTest, OnlyAFirstArgumentMultiWindowMakesAnExtraWindow)
{
    for (const QStringList &arguments : {QStringList{}, QStringList{"--flag", "multi_window"}, QStringList{"Multi_Window"}}) {
        steps->calls.clear();
        run(arguments);
        EXPECT_EQ(steps->calls.last(), "main root");
        EXPECT_FALSE(steps->calls.contains("current window"));
    }
}

// Empty text maps to an empty map, which later reports the name as null. Whitespace, arrays,
// strings, numbers, null and broken JSON all throw WindowArgumentTypeError.
TEST(WindowArgument, EmptyTextIsAnEmptyMapAndAnythingButAnObjectATypeError)
{
    EXPECT_TRUE(startup::parseWindowArgument("").isEmpty());
    for (const char *notAnObject : {"[]", "\"x\"", "{broken", "null", "3", " "})
        EXPECT_THROW(startup::parseWindowArgument(QString::fromUtf8(notAnObject)), startup::WindowArgumentTypeError)
            << notAnObject;
    EXPECT_EQ(startup::parseWindowArgument(R"({"window":"Windows.welcome"})"),
              (QVariantMap{{"window", "Windows.welcome"}}));
}
