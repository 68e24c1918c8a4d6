/*
 * Tests MainHandler's method rows through MainHandlerFixture, which answers calls made on its
 * channel. SetUp puts an in-memory secret store in place and routes every Qt console message into
 * lines, so each test can check what a row logged as well as what it answered; TearDown restores
 * the previous handler. Fakes for audio capture, autostart, the main window and the clock let the
 * tests make rows fail, or delay them, on demand.
 */
#include "app/audio/audio_capture.h"
#include "support/wait_until.h"
#include "app/modes/mode_storage.h"
#include "app/support/preference_keys.h"
#include "fakes/fake_clock.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/linux/xdg_autostart.h"
#include "platform/secret_store.h"
#include "support/event_turns.h"
#include "support/main_handler_fixture.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

using platform::Value;
using platform::ValueList;
using platform::ValueMap;

namespace {

// Global because a Qt message handler is a plain function with no object to hold the list; it
// points at the running test's lines only between SetUp and TearDown.
QStringList *capturedLines = nullptr;

// While no test is running, messages are dropped here, not passed to the previous handler.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (capturedLines)
        capturedLines->append(message);
}

class MainHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SecretStore::setInstance(std::make_unique<platform::MemorySecretStore>());
        capturedLines = &lines;
        // The previous handler is kept so TearDown can put it back.
        previousHandler = qInstallMessageHandler(&captureMessage);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previousHandler);
        capturedLines = nullptr;
    }

    Value call(const QString &method, const Value &arguments = {}) { return fixture.call(method, arguments); }

    testsupport::MainHandlerFixture fixture;
    QStringList lines;
    QtMessageHandler previousHandler = nullptr;
};

// A call that another window sends without waiting: its answer lands in `answer`.
QCoro::Task<> callInto(testsupport::MainHandlerFixture &fixture, QString method, std::optional<Value> *answer)
{
    auto call = fixture.facility.invokeMethod(platform::MultiWindow::mainWindowId,
                                              QString::fromLatin1(MainHandler::channelName), method, {});
    *answer = co_await call;
}

// Starts from the default mode so every other field holds a valid value, then changes only the id
// and the name.
Mode modeNamed(const QString &id, const QString &name)
{
    Mode mode = ModeStorage::defaultMode();
    mode.id = id;
    mode.name = name;
    return mode;
}

}

TEST_F(MainHandlerTest, UnknownMethodAnswersNull)
{
    // A method with no row answers null (an invalid Value) rather than throwing.
    EXPECT_FALSE(call("noSuchMethod", ValueMap{{"x", 1}}).isValid());
}

// Each row's argument rule: which bad arguments answer what, and whether a
// console line explains it.
TEST_F(MainHandlerTest, BadArgumentsGetTheirRowsAnswer)
{
    struct Case
    {
        const char *method;
        Value arguments;
        Value answer;
        const char *consoleLine;
    };
    // Rows differ: most answer false, some with a console line and some without, and setLanguage
    // given a bare string answers null.
    const Case cases[] = {
        {"setSelectedDevice", QString("mic"), false, "Unexpected argument type: String"},
        {"saveMode", Value(), false, nullptr},
        {"saveMode", qint64(3), false, "Unexpected argument type: int"},
        {"updateMode", ValueList{}, false, "Unexpected argument type: List"},
        {"deleteMode", ValueMap{{"id", Value()}}, false, nullptr},
        {"setActiveMode", ValueMap{}, false, nullptr},
        {"setAutoStartSetting", ValueMap{{"enabled", Value()}}, false, nullptr},
        {"setActivationPolicy", ValueMap{{"policy", Value()}}, false, nullptr},
        {"launchUrl", ValueMap{}, false, nullptr},
        {"setWelcomePreference", ValueMap{{"show", Value()}}, false, "Error setting welcome preference: "},
        {"setWelcomePreference", ValueMap{}, false, nullptr},
        {"setOnboardingCompleted", ValueMap{{"completed", QString("yes")}}, false,
         "Error setting onboarding completion: "},
        {"reorderModes", ValueMap{{"modes", Value()}}, false, nullptr},
        {"reorderModes", ValueMap{{"modes", ValueList{qint64(1)}}}, false,
         "Error reordering modes: Exception: Invalid mode data type: int"},
        {"setLanguage", QString("de"), Value(), nullptr},
        {"setLanguagePreference", QString("de"), false, nullptr},
        {"setHotkeyPreset", ValueMap{{"preset", Value()}}, false, "Error setting hotkey preset: "},
        {"pickerIndexChanged", ValueMap{{"index", QString("two")}}, false, "Error handling pickerIndexChanged: "},
        {"pickerModeSelected", ValueMap{{"index", Value()}}, false, nullptr},
        {"setRecordingWindowCloseBehavior", ValueMap{}, false, nullptr},
        {"setAutoMaximizeVolume", ValueMap{{"enabled", qint64(1)}}, false, "Error setting auto maximize volume: "},
    };
    for (const Case &row : cases) {
        // Cleared per row so each row's console line is counted alone.
        lines.clear();
        const Value answer = call(row.method, row.arguments);
        EXPECT_EQ(answer, row.answer) << row.method;
        if (row.consoleLine) {
            ASSERT_EQ(lines.size(), 1) << row.method;
            // Only the start is compared; what follows holds the text of the failure.
            EXPECT_TRUE(lines.first().startsWith(row.consoleLine)) << lines.first().toStdString();
        } else {
            EXPECT_TRUE(lines.isEmpty()) << row.method << ": " << lines.join('|').toStdString();
        }
    }
}

TEST_F(MainHandlerTest, ArgumentsOfTheWrongTypeFailAtTheCaller)
{
    // A wrong type inside the argument map throws to the caller, unlike the bad arguments above,
    // which are answered.
    EXPECT_THROW(call("setSelectedDevice", ValueMap{{"id", qint64(1)}, {"label", "Mic"}}), Exception);
    EXPECT_THROW(call("deleteMode", ValueMap{{"id", qint64(7)}}), Exception);
    EXPECT_THROW(call("setLanguage", ValueMap{{"language", qint64(7)}}), Exception);
    EXPECT_THROW(call("setAutoStartSetting", ValueMap{{"enabled", QString("on")}}), Exception);
}

// An empty list would tell the settings that the chosen microphone is gone.
TEST_F(MainHandlerTest, ADeviceListingThatFailsIsAnErrorAndTheChoiceIsKept)
{
    // Relies on the fixture having installed the fake capture as the instance.
    auto &capture = static_cast<fakes::FakeAudioCapture &>(AudioCapture::instance());
    capture.devices = {{0, "Built-in Microphone"}, {1, "USB Headset"}};
    const ValueMap headset{{"id", "1"}, {"label", "USB Headset"}};
    // The id is sent as the string "1" and matches the device with index 1.
    EXPECT_EQ(call("setSelectedDevice", headset), Value(true));

    capture.listingFailure = "The sound server does not answer";
    // A failed listing is an error, not an empty list.
    EXPECT_THROW(call("getAvailableDevices"), Exception);
    EXPECT_EQ(call("getSelectedDevice"), Value(headset));

    capture.listingFailure.reset();
    // After recovery, ids come back as strings and the stored choice is listed unchanged.
    EXPECT_EQ(call("getAvailableDevices"), Value(ValueList{ValueMap{{"id", "0"}, {"label", "Built-in Microphone"}}, headset}));
    EXPECT_EQ(call("getSelectedDevice"), Value(headset));
}

TEST_F(MainHandlerTest, PreferencesReadTheirDefaultsAndKeepWhatIsStored)
{
    // Defaults with nothing stored: welcome shown, volume maximised, close behaviour "autoDetect",
    // and no language.
    EXPECT_EQ(call("getWelcomePreference"), true);
    EXPECT_EQ(call("getAutoMaximizeVolume"), true);
    EXPECT_EQ(call("getRecordingWindowCloseBehavior"), QString("autoDetect"));
    EXPECT_FALSE(call("getLanguagePreference").isValid());

    EXPECT_EQ(call("setWelcomePreference", ValueMap{{"show", false}}), true);
    EXPECT_EQ(call("setOnboardingCompleted", ValueMap{{"completed", true}}), true);
    EXPECT_EQ(call("setAutoMaximizeVolume", ValueMap{{"enabled", false}}), true);
    // Not validated: the text is stored as sent.
    EXPECT_EQ(call("setRecordingWindowCloseBehavior", ValueMap{{"behavior", "sometimes"}}), true);
    EXPECT_EQ(call("setLanguagePreference", ValueMap{{"language", "de"}}), true);

    EXPECT_EQ(call("getWelcomePreference"), false);
    EXPECT_EQ(call("getAutoMaximizeVolume"), false);
    EXPECT_EQ(call("getRecordingWindowCloseBehavior"), QString("sometimes"));
    EXPECT_EQ(call("getLanguagePreference"), QString("de"));
    // Onboarding has no getter here, so the stored flag is read from the store itself.
    EXPECT_EQ(runTask(fixture.preferences.store().getBool(prefkeys::onboardingCompleted.key())), true);

    // Null removes the stored language.
    EXPECT_EQ(call("setLanguagePreference", ValueMap{{"language", Value()}}), true);
    EXPECT_FALSE(call("getLanguagePreference").isValid());
}

TEST_F(MainHandlerTest, LaunchAtLoginWritesAndRemovesTheAutostartEntry)
{
    platform::XdgAutostart autostart(QStringLiteral("/usr/bin/murmelo"));
    // A fixture using the real autostart, which writes the desktop entry file at
    // XdgAutostart::entryPath().
    testsupport::MainHandlerFixture real(&autostart);
    EXPECT_EQ(real.call("getAutoStartSetting"), false);

    EXPECT_EQ(real.call("setAutoStartSetting", ValueMap{{"enabled", true}}), true);
    EXPECT_TRUE(QFile::exists(platform::XdgAutostart::entryPath()));
    EXPECT_EQ(real.call("getAutoStartSetting"), true);
    // The stored flag follows each change.
    EXPECT_EQ(runTask(real.preferences.store().getBool(prefkeys::autoStartEnabled.key())), true);

    EXPECT_EQ(real.call("setAutoStartSetting", ValueMap{{"enabled", false}}), true);
    EXPECT_FALSE(QFile::exists(platform::XdgAutostart::entryPath()));
    EXPECT_EQ(runTask(real.preferences.store().getBool(prefkeys::autoStartEnabled.key())), false);
}

TEST_F(MainHandlerTest, RefusedLaunchAtLoginIsPassedBackAndNothingIsStored)
{
    // The fake now refuses both reading and writing the setting.
    fixture.fakeAutostart.setFailing(true);
    EXPECT_EQ(call("getAutoStartSetting"), false);
    EXPECT_TRUE(lines.last().startsWith("Error getting auto-start setting: "));
    // A refused write throws to the caller and also logs a line.
    EXPECT_THROW(call("setAutoStartSetting", ValueMap{{"enabled", true}}), Exception);
    EXPECT_TRUE(lines.last().startsWith("Error setting auto-start setting: "));
    // Nothing is stored for a write that was refused.
    EXPECT_FALSE(runTask(fixture.preferences.store().containsKey(prefkeys::autoStartEnabled.key())));
}

TEST_F(MainHandlerTest, ModesAreStoredAndTheRecordingPanelRefreshed)
{
    runTask(ModeStorage::reorderModes({modeNamed("a", "A"), modeNamed("b", "B")}));

    EXPECT_EQ(call("saveMode", modeNamed("c", "C").toJson()), true);
    Mode renamed = modeNamed("a", "First");
    EXPECT_EQ(call("updateMode", renamed.toJson()), true);
    EXPECT_EQ(call("deleteMode", ValueMap{{"id", "b"}}), true);
    // Each of the three changes refreshes the recording panel once.
    EXPECT_EQ(fixture.mainWindow.calls, QStringList({"refreshModes", "refreshModes", "refreshModes"}));

    const ValueList modes = call("getModes").toList();
    ASSERT_EQ(modes.size(), 2);
    // "a" keeps its place under its new name, "b" is gone, and the saved "c" comes last.
    EXPECT_EQ(modes[0].toMap().value("name"), QString("First"));
    EXPECT_EQ(modes[1].toMap().value("id"), QString("c"));

    // The list sent back in the new order sets the stored order.
    EXPECT_EQ(call("reorderModes", ValueMap{{"modes", ValueList{modes[1], modes[0]}}}), true);
    const ValueList reordered = call("getModes").toList();
    EXPECT_EQ(reordered[0].toMap().value("id"), QString("c"));
    EXPECT_EQ(reordered[1].toMap().value("id"), QString("a"));
}

TEST_F(MainHandlerTest, ActiveModeFallsBackToTheFirstModeForAnUnknownId)
{
    runTask(ModeStorage::reorderModes({modeNamed("a", "A"), modeNamed("b", "B")}));
    EXPECT_EQ(call("setActiveMode", ValueMap{{"id", "b"}}), true);
    EXPECT_EQ(call("getActiveMode").toMap().value("id"), QString("b"));
    // An unknown id still answers true, and the active mode falls back to the first one, "a".
    EXPECT_EQ(call("setActiveMode", ValueMap{{"id", "gone"}}), true);
    EXPECT_EQ(call("getActiveMode").toMap().value("id"), QString("a"));
    // The recording panel's list is not refreshed by this row.
    EXPECT_TRUE(fixture.mainWindow.calls.isEmpty());
}

TEST_F(MainHandlerTest, HotkeyPresetsGoThroughTheMainWindow)
{
    EXPECT_EQ(call("getHotkeyPreset"), QString("fnCtrl"));
    EXPECT_EQ(call("setHotkeyPreset", ValueMap{{"preset", "ctrlShift"}}), true);
    EXPECT_EQ(call("getHotkeyPreset"), QString("ctrlShift"));
    // An unknown preset is answered true too, yet what reaches the main window is "fnCtrl".
    EXPECT_EQ(call("setHotkeyPreset", ValueMap{{"preset", "noSuchPreset"}}), true);
    EXPECT_EQ(fixture.mainWindow.savedPreset, QString("fnCtrl"));
    // Saving never restarts the listener.
    EXPECT_FALSE(fixture.mainWindow.calls.contains("restartHotkeyListener"));

    const ValueList presets = call("getAvailableHotkeyPresets").toList();
    // Three presets; the second is Ctrl+Shift.
    ASSERT_EQ(presets.size(), 3);
    EXPECT_EQ(presets[1], (ValueMap{{"preset", "ctrlShift"}, {"displayName", "Ctrl+Shift"}}));

    fixture.mainWindow.failing = true;
    // When the main window fails, the read falls back to "fnCtrl" and logs the failure.
    EXPECT_EQ(call("getHotkeyPreset"), QString("fnCtrl"));
    EXPECT_TRUE(lines.last().startsWith("Error getting hotkey preset: "));
}

TEST_F(MainHandlerTest, ControllerMethodsWithAndWithoutAController)
{
    EXPECT_EQ(call("pickerReady"), true);
    EXPECT_EQ(call("pickerDismissed"), true);
    EXPECT_EQ(call("pickerIndexChanged", ValueMap{{"index", qint64(2)}}), true);
    EXPECT_EQ(call("pickerModeSelected", ValueMap{{"index", qint64(1)}}), true);
    EXPECT_EQ(call("showLoginWindow"), true);
    EXPECT_EQ(call("restartHotkeyListener"), true);
    EXPECT_EQ(fixture.mainWindow.calls,
              QStringList({"onPickerReady", "dismissPicker", "updatePickerIndex 2", "selectPickerModeAndHide 1",
                           "showLoginWindow", "restartHotkeyListener"}));

    // Without a controller no call reaches the window; pickerReady still answers true and the
    // other three rows answer false.
    fixture.mainWindow.controllerPresent = false;
    fixture.mainWindow.calls.clear();
    lines.clear();
    EXPECT_EQ(call("pickerReady"), true);
    EXPECT_EQ(call("pickerIndexChanged", ValueMap{{"index", qint64(2)}}), false);
    EXPECT_EQ(call("restartHotkeyListener"), false);
    EXPECT_EQ(call("showLoginWindow"), false);
    EXPECT_TRUE(fixture.mainWindow.calls.isEmpty());
    // The four calls give exactly two console lines.
    EXPECT_EQ(lines, QStringList({"RecordingWindowState instance not available",
                                  "RecordingWindowState instance not available"}));

    fixture.mainWindow.controllerPresent = true;
    fixture.mainWindow.failing = true;
    // With a controller that fails, pickerReady now answers false and logs.
    EXPECT_EQ(call("pickerReady"), false);
    EXPECT_TRUE(lines.last().startsWith("Error handling pickerReady: "));
    EXPECT_EQ(call("restartHotkeyListener"), false);
    EXPECT_TRUE(lines.last().startsWith("Error restarting hotkey listener: "));
}

TEST_F(MainHandlerTest, ActivationPolicyGoesToTheWindowLevelChannel)
{
    EXPECT_EQ(call("setActivationPolicy", ValueMap{{"policy", "accessory"}}), true);
    // The policy is forwarded to the window-level channel as given.
    EXPECT_EQ(fixture.mainWindow.calls, QStringList({"window_level_channel setActivationPolicy accessory"}));
    fixture.mainWindow.failing = true;
    EXPECT_EQ(call("setActivationPolicy", ValueMap{{"policy", "regular"}}), false);
    EXPECT_TRUE(lines.last().startsWith("Failed to set activation policy: "));
}

TEST_F(MainHandlerTest, OnlyWebAndMailAddressesAreOpened)
{
    EXPECT_EQ(call("launchUrl", ValueMap{{"url", "https://example.com/help"}}), true);
    // The fixture's call records the address rather than opening it.
    EXPECT_EQ(fixture.openedUrls, QStringList({"https://example.com/help"}));

    // The desktop's own opener refuses every other scheme before anything runs.
    MainHandler realOpener(fixture.fakeAutostart);
    for (const char *address : {"file:///etc/passwd", "javascript:alert(1)", "-e /bin/sh"}) {
        lines.clear();
        const Value answer = runTask(realOpener.handleMethodCallback({"launchUrl", ValueMap{{"url", address}}}));
        EXPECT_EQ(answer, false) << address;
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().startsWith("Error launching URL: ")) << lines.first().toStdString();
        // The logged failure must not echo the address it refused.
        EXPECT_FALSE(lines.first().contains("passwd"));
    }
}

TEST_F(MainHandlerTest, AccountWithoutSignInAndMiscellaneousRows)
{
    const ValueMap account = call("checkLoginStatus").toMap();
    EXPECT_EQ(account.value("isLoggedIn"), false);
    // Without sign-in every account key is present but null.
    for (const char *key : {"maxCredits", "availableCredits", "email", "firstName", "lastName", "nextBillingDate"}) {
        EXPECT_TRUE(account.contains(key)) << key;
        EXPECT_FALSE(account.value(key).isValid()) << key;
    }
    EXPECT_EQ(call("getCredits"), (ValueMap{{"maxCredits", Value()}, {"availableCredits", Value()}}));
    EXPECT_EQ(call("onLoginSuccess"), true);
    EXPECT_EQ(call("requestPermissions"), true);
    EXPECT_EQ(lines.last(), QString("Requesting system permissions..."));
    // Only the type is checked, since the directory depends on the machine.
    EXPECT_EQ(call("getApplicationSupportDirectory").typeId(), QMetaType::QString);
}

// The choice and the list that the settings read while a restarted sound
// server may still add the chosen device: neither answers before it is listed or
// the grace gives it up, so the settings never show another choice than the one
// recorded from.
TEST_F(MainHandlerTest, TheDeviceRowsWaitForAChosenDeviceTheSoundServerMayStillAdd)
{
    const ValueMap mic{{"id", "0"}, {"label", "Mic"}};
    const ValueMap headset{{"id", "1"}, {"label", "Headset"}};
    // Runs once with the headset coming back and once with the grace running out.
    for (const bool comes : {true, false}) {
        SCOPED_TRACE(comes ? "the headset comes" : "the grace ends without it");
        // A fresh clock and device manager for each pass, so a grace left running in the first
        // pass cannot end the second; the scope guard removes the manager on every exit, a failed
        // assertion included.
        fakes::FakeClock clock;
        auto &capture = static_cast<fakes::FakeAudioCapture &>(AudioCapture::instance());
        InputDeviceManager::setInstance(std::make_unique<InputDeviceManager>(capture, clock));
        const auto cleanup = qScopeGuard([] { InputDeviceManager::setInstance(nullptr); });
        InputDeviceManager &devices = InputDeviceManager::instance();
        capture.devices = {{0, "Mic"}, {1, "Headset"}};
        ASSERT_EQ(call("setSelectedDevice", headset), true);
        // The sound server restarts; its first listing lacks the headset.
        capture.listingFailure = "The sound server does not answer";
        // A refresh during the outage; afterwards the listing works again but lacks the headset.
        runTask(devices.refreshAvailableDevices());
        capture.listingFailure.reset();
        capture.devices = {{0, "Mic"}};

        // The settings would turn a chosen device missing from the list into
        // Auto, and would show none chosen.
        std::optional<Value> answer;
        platform::startDetached(callInto(fixture, "getAvailableDevices", &answer), "Listing the devices");
        // The list row has to be waiting for the chosen device before the choice is asked for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return devices.awaitingDevices(); }, soonLimitMs));
        std::optional<Value> choice;
        platform::startDetached(callInto(fixture, "getSelectedDevice", &choice), "Reading the choice");
        // Lets both calls run as far as they can; neither may have answered.
        testsupport::settle();
        EXPECT_FALSE(choice.has_value()) << "the choice came while the headset was awaited";
        EXPECT_FALSE(answer.has_value()) << "the list came without the awaited headset";

        if (comes)
            capture.setDevices({{0, "Mic"}, {1, "Headset"}});
        else
            clock.advance(InputDeviceManager::devicesGrace);
        ASSERT_TRUE(QTest::qWaitFor([&] { return choice.has_value() && answer.has_value(); }, soonLimitMs));
        // If the headset came, the choice is kept; if the grace ran out, the choice is null.
        EXPECT_EQ(*choice, comes ? Value(headset) : Value());
        EXPECT_EQ(*answer, comes ? Value(ValueList{mic, headset}) : Value(ValueList{mic}));
        // A read after the wait answers at once with the same result.
        EXPECT_EQ(call("getSelectedDevice"), comes ? Value(headset) : Value());
    }
}
