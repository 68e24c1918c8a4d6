// The mode picker in the real program under the test services: a long press
// of the hotkey with xdotool while another X client has the focus, two short
// presses, and the countdown left to run out. The third mode becomes active,
// a recording starts, and the focus is back with the other client.
#include "app/account/auth_token_manager.h"
#include "app/audio/temporary_recording_dir.h"
#include "app/modes/active_mode_manager.h"
#include "app/modes/mode_storage.h"
#include "app/startup/package_version.h"
#include "app/support/preference_keys.h"
#include "platform/preferences.h"
#include "support/coro.h"
#include "support/murmelo_process.h"
#include "support/murmelo_program.h"
#include "support/screen_reader.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::runTool;

class ModePickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testsupport::hostServesHotkeys())
            GTEST_SKIP() << "the host does not serve \"global_hotkey_listener\" yet";
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs the test services' X server";
        runTask(platform::Preferences::instance().setBool(prefkeys::onboardingCompleted.key(), true));
        // A user of this version: no migration puts an old hotkey in place of the default.
        const QString version = runTask(PackageVersion::getVersionAsync());
        runTask(platform::Preferences::instance().setString(prefkeys::lastMigrationVersion.key(), version));
        QList<Mode> modes;
        for (const char *name : {"First", "Second", "Third"}) {
            Mode mode = ModeStorage::defaultMode();
            mode.id = QStringLiteral("e2e-") + QString::fromLatin1(name).toLower();
            mode.name = QString::fromLatin1(name);
            modes.append(mode);
        }
        runTask(ModeStorage::reorderModes(modes));
        runTask(ActiveModeManager::setActiveMode(modes.first()));
        AuthTokenManager::TokenUpdate tokens;
        tokens.accessToken = QStringLiteral("e2e-access");
        tokens.accessTokenExpiresAt = QDateTime::currentDateTimeUtc().addDays(1);
        tokens.refreshToken = QStringLiteral("e2e-refresh");
        tokens.refreshTokenExpiresAt = QDateTime::currentDateTimeUtc().addDays(30);
        runTask(AuthTokenManager::setTokens(tokens));
        recordings = runTask(getTemporaryRecordingDir());
        recordingsBefore = wavFiles();

        // The picker is seen as a screen reader sees it, running before the program starts.
        ASSERT_TRUE(screenReader.isRunning()) << "no accessibility bus";
        target.start(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("picker-target")});
        ASSERT_TRUE(target.waitForStarted(20000));
        ASSERT_TRUE(murmelo.start()) << output();
        ASSERT_TRUE(runTool(QStringLiteral("xdotool"),
                        {"search", "--sync", "--name", "picker-target", "windowactivate", "--sync"}));
    }

    void TearDown() override
    {
        target.kill();
        target.waitForFinished(20000);
    }

    std::string output() const { return murmelo.output().toStdString(); }

    QStringList wavFiles() const { return QDir(recordings).entryList({QStringLiteral("recording_*.wav")}, QDir::Files); }

    QByteArray activeWindowName() const
    {
        QByteArray name;
        runTool(QStringLiteral("xdotool"), {"getactivewindow", "getwindowname"}, &name);
        return name;
    }

    QString storedActiveMode()
    {
        runTask(platform::Preferences::instance().reload());
        return runTask(ActiveModeManager::getActiveModeId()).value_or(QString());
    }

    QString recordings;
    QStringList recordingsBefore;
    e2e::ScreenReaderRunning screenReader;
    QProcess target;
    e2e::MurmeloProcess murmelo;
};

}

TEST_F(ModePickerTest, LongPressTwoShortPressesAndTheCountdownChooseTheThirdModeAndRecord)
{
    // The default preset, Super+Ctrl, held until the picker shows its modes,
    // however long the program takes to see the long press and answer it; the
    // short presses after it move the picker's selection.
    e2e::ScreenReader reader(murmelo.processId());
    ASSERT_TRUE(runTool(QStringLiteral("xdotool"), {"keydown", "super+ctrl"}));
    const bool shown = QTest::qWaitFor([&] { return reader.find(QStringLiteral("Select Mode")).has_value(); }, 30000);
    ASSERT_TRUE(runTool(QStringLiteral("xdotool"), {"keyup", "super+ctrl"}));
    ASSERT_TRUE(shown) << "no mode picker\n" << output();
    for (int press = 0; press < 2; ++press) {
        ASSERT_TRUE(runTool(QStringLiteral("xdotool"), {"key", "super+ctrl"}));
        QTest::qWait(300);
    }
    EXPECT_EQ(storedActiveMode(), "e2e-first");

    ASSERT_TRUE(QTest::qWaitFor([&] { return storedActiveMode() == "e2e-third"; }, 30000)) << output();
    EXPECT_TRUE(QTest::qWaitFor([&] { return wavFiles().size() > recordingsBefore.size(); }, 30000)) << output();
    // The picker gave the focus back, so a paste would land in the other client.
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeWindowName() == "picker-target"; }, 30000))
        << activeWindowName().toStdString();
}
