// The real program under the test services with a desktop panel's tray on the
// session bus: the user works it through the tray menu, as the panel shows it.
#include "app/account/auth_token_manager.h"
#include "app/support/preference_keys.h"
#include "fakes/fake_http_server.h"
#include "integration/audio_server/private_sound_server.h"
#include "platform/preferences.h"
#include "support/coro.h"
#include "support/murmelo_process.h"
#include "support/screen_reader.h"
#include "support/status_notifier_host.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QSize settingsSize(900, 700);

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(20000) && process.exitCode() == 0;
}

QString activeWindow()
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The window manager gives the field the keyboard, as a click on it would;
// a program asking for it itself may be refused while another window is active.
bool focusField(e2e::TargetField &field)
{
    field.focusField();
    return xdotool({"search", "--sync", "--onlyvisible", "--name", "dictation target", "windowactivate", "--sync"});
}

// A PulseAudio of the test's own, so that a microphone plugged in disturbs no
// other test; a program started after it records from it.
struct OwnSoundServer
{
    QTemporaryDir folder;
    audioserver::PrivateSoundServer server{folder.filePath(QStringLiteral("pulse"))};
};

// The label of the chosen microphone, as the program has stored it last.
QString chosenMicrophone()
{
    platform::Preferences &stored = platform::Preferences::instance();
    runTask(stored.reload());
    return runTask(stored.getString(prefkeys::selectedInputDeviceLabel.key())).value_or(QString());
}

// The program's menus that X shows: its pop-ups, which the window manager
// leaves alone, told apart from its other windows (the mode picker, made
// hidden at start, among them), which may come and go meanwhile.
QStringList visibleMenusOf(qint64 pid)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {"search", "--all", "--onlyvisible", "--pid", QString::number(pid),
                                             "--class", "."});
    search.waitForFinished(20000);
    QStringList menus;
    for (const QString &window : QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        QProcess info;
        info.start(QStringLiteral("xwininfo"), {"-id", window});
        info.waitForFinished(20000);
        if (info.readAllStandardOutput().contains("Override Redirect State: yes"))
            menus.append(window);
    }
    menus.sort();
    return menus;
}

class TrayEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs the test services' X server";
        // The program asks for the panel's tray once, when it makes its icon.
        ASSERT_TRUE(panel.isServing()) << "another tray serves the session bus";
        e2e::seedSignedInProfile();
    }

    std::string output() const { return murmelo.output().toStdString(); }

    e2e::StatusNotifierHost panel;
    e2e::TargetField field;
    e2e::MurmeloProcess murmelo;
};

// Everything that owns a widget goes before the application object does: the
// menu, once it was shown on the screen, crashed the exit when it went last.
TEST_F(TrayEndToEnd, CloseTheAppEndsTheProgramWithExitCodeZero)
{
    ASSERT_TRUE(murmelo.start()) << output();
    // The first menu is there; the start-up's later ones come while it shows.
    ASSERT_TRUE(panel.shows(murmelo.processId(), QStringLiteral("Close the App"), 30000)) << output();
    // A click on the icon shows the menu; its last entry is "Close the App".
    ASSERT_TRUE(panel.clickIcon(murmelo.processId())) << output();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !visibleMenusOf(murmelo.processId()).isEmpty(); }, 30000))
        << "no menu shown\n" << output();
    ASSERT_TRUE(xdotool({"key", "Up"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(murmelo.waitForExit()) << output();
    EXPECT_EQ(murmelo.exitStatus(), QProcess::NormalExit) << output();
    EXPECT_EQ(murmelo.exitCode(), 0) << output();
}

// The morning after a night offline: the access token expired overnight and
// the back-end takes the refresh but never answers. The hotkey is there before
// the refresh has even run into its time limit, a press records, and "Close
// the App" ends the program cleanly with the request and its timers pending.
TEST_F(TrayEndToEnd, ASilentBackEndAtStartHoldsNoHotkeyAndAQuitMeanwhileIsClean)
{
    fakes::FakeHttpServer backEnd;
    const QString refreshPath = QStringLiteral("/api/v1/auth/user/access_token_refresh/");
    fakes::ScriptedResponse silent = fakes::ScriptedResponse::json(200, R"({"access_token":"late"})");
    silent.delay = std::chrono::hours(1);
    backEnd.on("POST", refreshPath, silent);
    AuthTokenManager::TokenUpdate expired;
    expired.accessTokenExpiresAt = QDateTime::currentDateTimeUtc().addSecs(-3600);
    runTask(AuthTokenManager::setTokens(expired));

    e2e::MurmeloProcess offline(e2e::MurmeloProcess::programWithServiceAddresses(),
                                e2e::MurmeloProcess::serviceAddresses(backEnd.baseUrl(), backEnd.baseUrl()));
    ASSERT_TRUE(offline.start()) << offline.output().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !backEnd.requests("POST", refreshPath).isEmpty(); }, 30000))
        << offline.output().toStdString();
    // The hotkey came before any answer to the refresh, or its time limit.
    EXPECT_FALSE(offline.output().contains(QStringLiteral("Attempt 1 failed"))) << offline.output().toStdString();
    ASSERT_TRUE(offline.startRecordingWithHotkey()) << offline.output().toStdString();

    ASSERT_TRUE(panel.click(offline.processId(), QStringLiteral("Close the App"))) << offline.output().toStdString();
    ASSERT_TRUE(offline.waitForExit()) << offline.output().toStdString();
    EXPECT_EQ(offline.exitStatus(), QProcess::NormalExit) << offline.output().toStdString();
    EXPECT_EQ(offline.exitCode(), 0) << offline.output().toStdString();
}

// Escape is taken from other programs only while the recording window needs
// it: never while the settings show, nor after they close; in the settings it
// goes back.
TEST_F(TrayEndToEnd, EscapeReachesOtherProgramsWhileTheSettingsAreOpenAndAfterTheyClose)
{
    e2e::ScreenReaderRunning screenReader;
    ASSERT_TRUE(screenReader.isRunning()) << "no accessibility bus";
    field.focusField();
    ASSERT_TRUE(murmelo.start()) << output();
    e2e::ScreenReader reader(murmelo.processId());
    ASSERT_TRUE(panel.click(murmelo.processId(), QStringLiteral("Settings"))) << output();
    QStringList settings;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(settings = murmelo.visibleWindowsSized(settingsSize)).isEmpty(); },
                                30000))
        << output();
    // The window manager gives the new window the keyboard a moment after it
    // maps it (later on a busy machine): the field takes it back after that.
    static_cast<void>(QTest::qWaitFor([&] { return activeWindow() == settings.first(); }, 10000));

    ASSERT_TRUE(focusField(field));
    ASSERT_TRUE(xdotool({"type", "a"}));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(xdotool({"type", "b"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.text() == "ab"; }, 10000))
        << field.text().toStdString() << "\n" << output();
    EXPECT_EQ(field.escapes(), 1) << "Escape did not reach another program while the settings were open";

    // The program has seen its window lose the focus to the field, so that
    // below it is seen taking it back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reader.hasActiveWindow(); }, 30000)) << output();
    ASSERT_TRUE(murmelo.activate(settings.first()));
    // The program learns that its window is active a moment after the server
    // says so; a key before that goes nowhere.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.hasActiveWindow(); }, 30000))
        << "the program never took the focus\n" << output();
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !murmelo.hasVisibleWindow(); }, 30000))
        << "Escape did not close the settings\n" << output();

    ASSERT_TRUE(focusField(field));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(xdotool({"type", "c"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.text() == "abc"; }, 10000)) << field.text().toStdString();
    EXPECT_EQ(field.escapes(), 2) << "Escape did not reach another program after the settings closed";
}

// The hotkey while the sign-out question is open: the settings close with
// their question, the user stays signed in, and the press records.
TEST_F(TrayEndToEnd, AHotkeyPressWithTheSignOutQuestionOpenClosesItAndRecords)
{
    fakes::FakeHttpServer backEnd;
    backEnd.on("GET", QStringLiteral("/api/v1/auth/user"),
               fakes::ScriptedResponse::json(
                   200, QStringLiteral(R"({"first_name":"Ada","last_name":"Lovelace","email":"ada@example.com",)"
                                       R"("max_credits":200,"available_credits":101,"next_billing_date":%1})")
                            .arg(QDateTime::currentDateTime().addDays(20).toSecsSinceEpoch())
                            .toUtf8()));
    // Running before the program starts, so that it puts its controls on the bus.
    e2e::ScreenReaderRunning screenReader;
    ASSERT_TRUE(screenReader.isRunning()) << "no accessibility bus";
    e2e::MurmeloProcess signedIn(e2e::MurmeloProcess::programWithServiceAddresses(),
                                 e2e::MurmeloProcess::serviceAddresses(backEnd.baseUrl(), backEnd.baseUrl()));
    const auto log = [&] { return signedIn.output().toStdString(); };
    ASSERT_TRUE(signedIn.start()) << log();
    // Signed in once the start-up asks for the account: the account page shows
    // what that answer brought, and opened before it, has no figures and puts
    // its Logout button elsewhere.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !backEnd.requests("GET", "/api/v1/auth/user").isEmpty(); }, 30000))
        << log();
    ASSERT_TRUE(panel.click(signedIn.processId(), QStringLiteral("Settings"))) << log();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !signedIn.visibleWindowsSized(settingsSize).isEmpty(); }, 30000))
        << log();
    // The rail's Account entry, then the session card's Logout button, found
    // by their names as a screen reader finds them, wherever the page put them.
    // The page draws itself anew when the account's answer comes: a press on a
    // button that went before it clicked is made again on the one in its place.
    e2e::ScreenReader reader(signedIn.processId());
    std::optional<e2e::ScreenReader::Element> account;
    std::optional<e2e::ScreenReader::Element> logout;
    const bool asked = QTest::qWaitFor(
        [&] {
            if (reader.showsWindow(QStringLiteral("Logout")))
                return true;
            if (!account || !reader.exists(*account))
                account = reader.find(QStringLiteral("Account"));
            if (!account)
                return false;
            if (!reader.isChecked(*account)) {
                reader.press(*account);
                return false;
            }
            if (!logout || !reader.exists(*logout)) {
                logout = reader.find(QStringLiteral("Logout"));
                if (logout)
                    reader.press(*logout);
            }
            return false;
        },
        60000);
    ASSERT_TRUE(asked) << "no sign-out question\n" << log();
    const QStringList question{"search", "--all", "--onlyvisible", "--pid", QString::number(signedIn.processId()),
                               "--name", "^Logout$"};
    ASSERT_TRUE(QTest::qWaitFor([&] { return xdotool(question); }, 30000)) << "the question is not on the screen\n"
                                                                            << log();

    ASSERT_TRUE(signedIn.startRecordingWithHotkey()) << log();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !xdotool(question); }, 30000)) << "the question stayed\n" << log();
    EXPECT_TRUE(QTest::qWaitFor([&] { return signedIn.visibleWindowsSized(settingsSize).isEmpty(); }, 30000))
        << "the settings stayed\n" << log();
    EXPECT_FALSE(signedIn.waitForExit(1000)) << "the program ended\n" << log();
    EXPECT_TRUE(backEnd.requests("POST", "/api/v1/auth/user/refresh_token_revoke/").isEmpty()) << log();
    EXPECT_EQ(runTask(AuthTokenManager::getAccessToken()), QStringLiteral("e2e-access"));
}

// A headset plugged in while the program runs: its own PulseAudio, so that a
// new source disturbs no other test. The tray lists it, and the user chooses it there.
TEST_F(TrayEndToEnd, AMicrophonePluggedInWhileTheProgramRunsIsListedAndCanBeChosen)
{
    if (!audioserver::PrivateSoundServer::available())
        GTEST_SKIP() << "needs PulseAudio";
    OwnSoundServer own;
    audioserver::PrivateSoundServer &sound = own.server;
    ASSERT_TRUE(sound.start());
    const auto plugIn = [&](const QString &name, const QString &description) {
        return sound
            .pactl({QStringLiteral("load-module"), QStringLiteral("module-virtual-source"),
                    QStringLiteral("source_name=") + name, QStringLiteral("master=private_sink.monitor"),
                    QStringLiteral("source_properties=device.description=") + description})
            .has_value();
    };
    ASSERT_TRUE(plugIn(QStringLiteral("early_mic"), QStringLiteral("EarlyHeadset")));
    // Made after the server, so that it records from it.
    e2e::MurmeloProcess program;
    const auto log = [&] { return program.output().toStdString(); };
    ASSERT_TRUE(program.start()) << log();
    // A rebuilt menu asks this watcher, synchronously, whether it serves; a look
    // at the menu meanwhile waits on the program, and both wait out the bus's
    // 25 s limit.
    constexpr int menuWait = 60000;
    // The menus of the start-up are built: the microphones there at start, signed in.
    ASSERT_TRUE(panel.shows(program.processId(), QStringLiteral("EarlyHeadset"), menuWait)) << log();
    ASSERT_TRUE(panel.shows(program.processId(), QStringLiteral("Log out"), menuWait)) << log();

    ASSERT_TRUE(plugIn(QStringLiteral("late_mic"), QStringLiteral("LateHeadset")));
    ASSERT_TRUE(panel.click(program.processId(), QStringLiteral("LateHeadset"), menuWait)) << "never listed\n" << log();
    EXPECT_TRUE(QTest::qWaitFor([&] { return chosenMicrophone() == QStringLiteral("LateHeadset"); }, 30000)) << log();
}

// The user has the menu open when a headset is plugged in: the menu stays
// open and lists the headset in place, and choosing it there makes it the
// microphone.
TEST_F(TrayEndToEnd, AMenuOpenWhileAMicrophoneIsPluggedInStaysOpenListsItAndChoosesIt)
{
    if (!audioserver::PrivateSoundServer::available())
        GTEST_SKIP() << "needs PulseAudio";
    OwnSoundServer own;
    audioserver::PrivateSoundServer &sound = own.server;
    ASSERT_TRUE(sound.start());
    e2e::MurmeloProcess program;
    const auto log = [&] { return program.output().toStdString(); };
    ASSERT_TRUE(program.start()) << log();
    const qint64 pid = program.processId();

    // Opened once the start-up has made its windows (the hidden mode picker
    // last) and set up its listeners (the hotkey's, which start() waits for).
    ASSERT_TRUE(program.waitForOutput("Mode picker ready")) << log();
    ASSERT_TRUE(panel.shows(pid, QStringLiteral("Input Device"), 60000)) << log();
    ASSERT_TRUE(visibleMenusOf(pid).isEmpty()) << log();
    ASSERT_TRUE(panel.clickIcon(pid)) << log();
    QStringList menu;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            menu = visibleMenusOf(pid);
            return !menu.isEmpty();
        },
        30000))
        << "no menu shown\n" << log();

    ASSERT_TRUE(sound.addMicrophone(QStringLiteral("late_mic")));
    const QString late = QStringLiteral("Virtual Source late_mic on Monitor of Null Output");
    ASSERT_TRUE(panel.shows(pid, late, 60000)) << "never listed\n" << log();
    EXPECT_EQ(visibleMenusOf(pid).join(' ').toStdString(), menu.join(' ').toStdString())
        << "the open menu went\n" << log();
    ASSERT_TRUE(panel.click(pid, late, 30000)) << log();
    EXPECT_TRUE(QTest::qWaitFor([&] { return chosenMicrophone() == late; }, 30000))
        << "the choice was not carried out\n" << log();
}

}
