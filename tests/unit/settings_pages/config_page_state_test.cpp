/*
 * Runs ConfigPageState against a real main handler fixture and a RemoteConfigManager. It covers
 * loading the settings, launch at login through an XDG autostart entry, the interface language,
 * the close behaviour and the unload time. The fixture points XDG_CONFIG_HOME at a temporary
 * directory while each test runs, and afterwards puts back both that variable and the English
 * language. One test swaps in a failing fake autostart to check that a refused change is reported
 * through failed and leaves the setting as it was.
 */
#include "app/i18n/interface_language.h"
#include "app/i18n/locale_settings.h"
#include "app/settings/pages/config_page_state.h"
#include "app/settings/remote_config_manager.h"
#include "app/startup/app_state.h"
#include "app/support/preference_keys.h"
#include "platform/linux/xdg_autostart.h"
#include "support/main_handler_fixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The page's rules against the real handler, with launch at login written to
// the real autostart folder of a temporary home.
class ConfigPageStateTest : public ::testing::Test
{
protected:
    // The old value is read in the initializer, before the constructor body overwrites it, so that
    // the destructor can put it back.
    ConfigPageStateTest() : previousConfigHome(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    }
    ~ConfigPageStateTest() override
    {
        // The language switch is seen by LocaleSettings::instance(), which outlives the fixture.
        // Resetting to English here keeps later tests from starting in German.
        runTask(locale::setLanguage(QStringLiteral("en")));
        qputenv("XDG_CONFIG_HOME", previousConfigHome);
    }

    QByteArray previousConfigHome;
    QTemporaryDir home;
    platform::XdgAutostart autostart{QStringLiteral("/opt/murmelo/murmelo")};
    testsupport::MainHandlerFixture main{&autostart};
    RemoteConfigManager config;
    ConfigPageState state{config};
};

TEST_F(ConfigPageStateTest, LoadsEverySettingThenStopsSpinning)
{
    // Storing 0 ("Never") makes the load visibly move the selection away from its default of 2.
    runTask(main.preferences.store().setInt(prefkeys::modelUnloadTimeout.key(), 0));
    main.mainWindow.savedPreset = QStringLiteral("ctrlShift");
    EXPECT_TRUE(state.isLoading());
    // Until loadSettings runs, the page shows the unload time 2.
    EXPECT_EQ(state.selectedUnloadTimeout(), 2);
    runTask(state.loadSettings());
    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(state.selectedUnloadTimeout(), 0);
    EXPECT_FALSE(config.autoStartEnabled);
    EXPECT_EQ(state.currentHotkeyPreset().displayName, QStringLiteral("Ctrl+Shift"));
}

TEST_F(ConfigPageStateTest, LaunchAtLoginWritesAndRemovesTheAutostartEntry)
{
    runTask(state.setAutoStart(true));
    EXPECT_TRUE(QFile::exists(platform::XdgAutostart::entryPath()));
    EXPECT_TRUE(config.autoStartEnabled);
    runTask(state.setAutoStart(false));
    EXPECT_FALSE(QFile::exists(platform::XdgAutostart::entryPath()));
    EXPECT_FALSE(config.autoStartEnabled);
}

TEST(ConfigPageStateRefused, RefusedLaunchAtLoginIsShownAndNotKept)
{
    fakes::FakeAutostart refusing;
    // The fake starts enabled and the config loads that state as true. A refused disable must
    // therefore leave it true.
    refusing.setEnabled(true);
    testsupport::MainHandlerFixture main{&refusing};
    RemoteConfigManager config;
    ConfigPageState state{config};
    runTask(config.loadAutoStartSetting());
    // Failing is switched on only after the load, so the load itself succeeds.
    refusing.setFailing(true);
    QSignalSpy failed(&state, &ConfigPageState::failed);
    runTask(state.setAutoStart(false));
    EXPECT_TRUE(config.autoStartEnabled);
    ASSERT_EQ(failed.size(), 1);
    // Only the prefix is pinned; the error text that follows comes from the fake.
    EXPECT_TRUE(failed.first().first().toString().startsWith(QStringLiteral("Failed to update setting: ")));
}

TEST_F(ConfigPageStateTest, LanguageIsStoredAndAppliedEverywhere)
{
    QSignalSpy failed(&state, &ConfigPageState::failed);
    runTask(state.setInterfaceLanguage(QStringLiteral("en")));
    EXPECT_EQ(config.languagePreference, QStringLiteral("en"));
    EXPECT_EQ(runTask(main.preferences.store().getString(prefkeys::appLanguage.key())), QStringLiteral("en"));
    runTask(state.setInterfaceLanguage(std::nullopt));
    EXPECT_EQ(config.languagePreference, std::nullopt);
    // Choosing "System" (nullopt) removes the stored key rather than storing an empty string.
    EXPECT_FALSE(runTask(main.preferences.store().containsKey(prefkeys::appLanguage.key())));
    EXPECT_TRUE(failed.isEmpty());
}

// A language switch rebuilds the screens, and the page may go with them while
// the switch is under way: the switch still ends stored and applied everywhere.
TEST_F(ConfigPageStateTest, ALanguageSwitchFinishesWhenThePageGoesMeanwhile)
{
    auto page = std::make_unique<ConfigPageState>(config);
    // The task is created while the page exists and is only run after the page is destroyed. The
    // switch must therefore finish without the page.
    auto switching = page->setInterfaceLanguage(QStringLiteral("de"));
    page.reset();
    runTask(std::move(switching));
    EXPECT_EQ(config.languagePreference, QStringLiteral("de"));
    EXPECT_EQ(runTask(main.preferences.store().getString(prefkeys::appLanguage.key())), QStringLiteral("de"));
    EXPECT_EQ(LocaleSettings::instance().currentLocale().languageCode(), QStringLiteral("de"));
}

TEST_F(ConfigPageStateTest, CloseBehaviourAndUnloadTime)
{
    runTask(state.setCloseBehavior(RecordingWindowCloseBehavior::alwaysOpen));
    EXPECT_EQ(config.recordingWindowCloseBehavior, RecordingWindowCloseBehavior::alwaysOpen);
    // A fresh manager reads the stored value, which shows that the behaviour was written to
    // storage and not only kept in memory.
    RemoteConfigManager fresh;
    runTask(fresh.loadRecordingWindowCloseBehavior());
    EXPECT_EQ(fresh.recordingWindowCloseBehavior, RecordingWindowCloseBehavior::alwaysOpen);

    runTask(state.setUnloadTimeout(10));
    EXPECT_EQ(state.selectedUnloadTimeout(), 10);
    EXPECT_EQ(runTask(main.preferences.store().getInt(prefkeys::modelUnloadTimeout.key())), 10);
}
