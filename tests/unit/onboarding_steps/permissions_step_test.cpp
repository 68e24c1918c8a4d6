/*
 * Tests the permissions step: a state that moves through the microphone, accessibility and
 * completed stages by polling on a fake clock, the widget that shows it, and two helpers, the
 * single microphone open and the accessibility query to the host. SystemPermissions supplies the
 * three probes, so a test decides what the system grants and counts how often it was asked.
 * advance moves the fake clock and then runs pending events, which is what lets the polls go on.
 * Each poll's time limit counts from its own request.
 */
#include "app/audio/audio_capture.h"
#include "app/onboarding/accessibility_helper.h"
#include "app/onboarding/microphone_check.h"
#include "app/onboarding/permissions_step.h"
#include "app/onboarding/permissions_step_state.h"
#include "app/support/preference_keys.h"
#include "fakes/fake_audio_capture.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_host_window_channels.h"
#include "platform/exception.h"
#include "support/coro.h"
#include "support/shown_child.h"
#include "support/temp_preferences.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Permissions the test grants or withholds; counts how often each was asked.
struct SystemPermissions
{
    // Whether the microphone probe succeeds; when false, it throws an Exception.
    bool microphone = true;
    // Answer of the accessibility request probe.
    bool accessibilityOnRequest = false;
    // Answer of each accessibility check made while polling.
    bool accessibilityOnCheck = false;
    // Runs of the microphone probe, used to bound how much polling happens after the limit.
    int microphoneOpens = 0;
    int accessibilityChecks = 0;

    // Probes in order: microphone open, accessibility check, accessibility request. They capture
    // this, so this object must outlive the state; the fixture member does, and assigning a new
    // value to it keeps the same object.
    PermissionsStepState::Probes probes()
    {
        return {
            [this]() -> QCoro::Task<> {
                ++microphoneOpens;
                if (!microphone)
                    throw Exception(QStringLiteral("no capture device"));
                co_return;
            },
            [this]() -> QCoro::Task<bool> {
                ++accessibilityChecks;
                co_return accessibilityOnCheck;
            },
            [this]() -> QCoro::Task<bool> { co_return accessibilityOnRequest; },
        };
    }
};

class PermissionsStepTest : public ::testing::Test
{
protected:
    // Moving the clock alone is not enough; processEvents lets the work the clock released run
    // before the test looks.
    void advance(std::chrono::milliseconds by)
    {
        clock.advance(by);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<PermissionsStepState> makeState()
    {
        return std::make_unique<PermissionsStepState>(clock, system.probes());
    }

    testsupport::TempPreferences prefs;
    fakes::FakeClock clock;
    SystemPermissions system;
};

}

TEST_F(PermissionsStepTest, MicrophoneThenAccessibilityThenCompleted)
{
    auto state = makeState();
    // A fresh state starts at the microphone stage with an enabled Continue.
    EXPECT_EQ(state->currentStage(), PermissionStage::microphone);
    EXPECT_EQ(state->mainButtonLabel(), "Continue");

    // The request does not grant at once: it starts a poll, and the button reads Checking... and
    // stays disabled until a check succeeds.
    runTask(state->requestMicrophonePermission());
    EXPECT_TRUE(state->requesting());
    EXPECT_EQ(state->mainButtonLabel(), "Checking...");
    EXPECT_FALSE(state->mainButtonEnabled());
    EXPECT_EQ(state->currentStage(), PermissionStage::microphone);

    // One second later the poll opens the microphone, grants it and moves to accessibility, with
    // the poll stopped.
    advance(1s);
    EXPECT_EQ(state->currentStage(), PermissionStage::accessibility);
    EXPECT_TRUE(state->microphoneGranted());
    EXPECT_FALSE(state->requesting());
    EXPECT_FALSE(state->pollRunning());

    // Granted straight from the request, so completed arrives without any polling.
    system.accessibilityOnRequest = true;
    runTask(state->requestAccessibilityPermission());
    EXPECT_EQ(state->currentStage(), PermissionStage::completed);
    EXPECT_TRUE(state->accessibilityGranted());
    EXPECT_FALSE(state->pollRunning());
    EXPECT_EQ(state->mainButtonLabel(), "Continue");
    EXPECT_TRUE(state->mainButtonEnabled());
    EXPECT_EQ(state->getInstructionText(), "All permissions granted! You're ready to go.");
}

TEST_F(PermissionsStepTest, AMicrophoneThatNeverOpensStopsCheckingAfterThirtySeconds)
{
    system.microphone = false;
    auto state = makeState();
    runTask(state->requestMicrophonePermission());
    // The poll runs about once a second: after 29 s it has opened at least 29 times and still
    // asks.
    advance(29s);
    EXPECT_TRUE(state->requesting());
    const int opensBeforeLimit = system.microphoneOpens;
    EXPECT_GE(opensBeforeLimit, 29);
    // At 30 s it gives up and stays on the microphone stage.
    advance(1s);
    EXPECT_FALSE(state->requesting());
    EXPECT_FALSE(state->pollRunning());
    EXPECT_EQ(state->currentStage(), PermissionStage::microphone);
    // Five more seconds add at most one open, from a check already under way at the limit.
    advance(5s);
    EXPECT_LE(system.microphoneOpens, opensBeforeLimit + 1);
    EXPECT_EQ(state->mainButtonLabel(), "Continue");
}

TEST_F(PermissionsStepTest, TheMicrophoneLimitNeverCutsTheLaterAccessibilityPoll)
{
    system.microphone = false;
    auto state = makeState();
    runTask(state->requestMicrophonePermission());
    // The microphone fails for 4 s and succeeds at 5 s, so the stage moves on; accessibility is
    // then requested at 10 s.
    advance(4s);
    system.microphone = true;
    advance(1s);
    ASSERT_EQ(state->currentStage(), PermissionStage::accessibility);
    advance(5s);
    runTask(state->requestAccessibilityPermission());
    advance(25s); // 35 s after the microphone request
    // Still asking 35 s after the microphone request, so the microphone's limit does not reach
    // this poll.
    EXPECT_TRUE(state->requesting());
    advance(4s);
    EXPECT_TRUE(state->requesting());
    advance(1s); // 30 s after the accessibility request
    EXPECT_FALSE(state->requesting());
    EXPECT_EQ(state->currentStage(), PermissionStage::accessibility);
}

TEST_F(PermissionsStepTest, AccessibilityFoundByThePollOrByTheDontShowChoice)
{
    // Two rounds: either the check probe turns true or the don't-show preference is stored, and
    // either ends the poll at the next tick. Each round clears the preference and resets system
    // first.
    for (const bool byPreference : {false, true}) {
        SCOPED_TRACE(byPreference);
        runTask(prefs.store().remove(prefkeys::accessibilityPermissionDialogDontShow.key()));
        system = SystemPermissions();
        auto state = makeState();
        runTask(state->requestMicrophonePermission());
        advance(1s);
        runTask(state->requestAccessibilityPermission());
        advance(1s);
        EXPECT_EQ(state->currentStage(), PermissionStage::accessibility);
        if (byPreference)
            runTask(prefs.store().setBool(prefkeys::accessibilityPermissionDialogDontShow.key(), true));
        else
            system.accessibilityOnCheck = true;
        advance(1s);
        EXPECT_EQ(state->currentStage(), PermissionStage::completed);
        EXPECT_FALSE(state->pollRunning());
    }
}

TEST_F(PermissionsStepTest, LeavingTheStepWhileCheckingChangesNothingLater)
{
    auto state = makeState();
    // The microphone fails, so a poll is waiting on the clock when the state is destroyed.
    system.microphone = false;
    runTask(state->requestMicrophonePermission());
    state.reset();
    advance(31s);
    // Even past the 30 s limit, destroying the state leaves no sleeper waiting on the clock.
    EXPECT_EQ(clock.pendingSleepers(), 0);
}

// A sound server slow to begin a stream (a headset switching profile, a busy
// machine): the checks of the microphone overlap, and a capture start ends the
// one under way, so a later check must never open the microphone again.
TEST_F(PermissionsStepTest, AMicrophoneSlowerThanThePollIsGrantedAndOpenedOncePerCheck)
{
    // Installs a fake capture as the shared AudioCapture instance; the guard removes it at the end
    // of the test.
    auto owned = std::make_unique<fakes::FakeAudioCapture>();
    fakes::FakeAudioCapture *capture = owned.get();
    AudioCapture::setInstance(std::move(owned));
    const auto restore = qScopeGuard([] { AudioCapture::setInstance(nullptr); });
    // Moves the clock in small steps until `done` holds or the poll's limit passed.
    const auto advanceUntil = [&](const std::function<bool()> &done) {
        // Checks done before each 100 ms step, up to pollLimitMs, then once more; returns whether
        // it ever held.
        for (auto moved = 0ms; moved <= std::chrono::milliseconds(PermissionsStepState::pollLimitMs); moved += 100ms) {
            if (done())
                return true;
            advance(100ms);
        }
        return done();
    };

    for (const bool leaveWhileChecking : {false, true}) {
        SCOPED_TRACE(leaveWhileChecking);
        // starts is cleared each round, so the count covers only that round.
        capture->starts.clear();
        // Built with the clock only, so the microphone check goes through the installed capture.
        auto state = std::make_unique<PermissionsStepState>(clock);
        runTask(state->requestMicrophonePermission());
        // The request's own open was instant; from now on each start takes 1500 ms, so the checks
        // overlap.
        capture->setStartDuration(clock, 1500ms);
        // Two starts: the request's own and the first slow check.
        ASSERT_TRUE(advanceUntil([&] { return capture->starts.size() == 2; }));
        if (leaveWhileChecking) {
            // Leaving mid-check must still let every clock sleeper finish within the limit.
            state.reset();
            EXPECT_TRUE(advanceUntil([&] { return clock.pendingSleepers() == 0; }));
        } else {
            // Granted while the step still asks, not by a late check after its time limit.
            EXPECT_TRUE(advanceUntil([&] { return state->microphoneGranted() || !state->requesting(); }));
            EXPECT_TRUE(state->microphoneGranted());
            EXPECT_EQ(state->currentStage(), PermissionStage::accessibility);
            EXPECT_FALSE(state->requesting());
        }
        // The request's opening, then one for the overlapping checks.
        EXPECT_EQ(capture->starts.size(), 2);
        EXPECT_FALSE(capture->isRunning());
        // Back to instant starts for the next round.
        capture->setStartDuration(clock, 0ms);
    }
}

TEST_F(PermissionsStepTest, TheStepWidgetFollowsTheStages)
{
    int nexts = 0;
    int backs = 0;
    // The widget gets a raw state built on the fixture's probes.
    PermissionsStep step([&] { ++nexts; }, [&] { ++backs; }, makeState().release());
    auto mainButton = [&] { return testsupport::shownChild<QPushButton>(&step, QStringLiteral("mainButton")); };
    QTest::qWait(0);
    // The first click asks for the microphone.
    mainButton()->click();
    ASSERT_SOON_EQ(mainButton()->text(), QStringLiteral("Checking..."));
    EXPECT_FALSE(mainButton()->isEnabled());
    // One second on, the microphone is granted and the accessibility instructions box appears.
    advance(1s);
    ASSERT_SOON(testsupport::shownChild<QWidget>(&step, QStringLiteral("instructionBox")) != nullptr);
    system.accessibilityOnRequest = true;
    // The second click asks for accessibility, which the request probe grants.
    mainButton()->click();
    ASSERT_SOON_EQ(step.state()->currentStage(), PermissionStage::completed);
    QTest::qWait(0);
    int badges = 0;
    // Counts the granted badges visible within the step; each of the two permissions shows one.
    for (QWidget *badge : step.findChildren<QWidget *>(QStringLiteral("grantedBadge")))
        badges += badge->isVisibleTo(&step) ? 1 : 0;
    EXPECT_EQ(badges, 2);
    // In the completed stage the main button moves on to the next step.
    mainButton()->click();
    EXPECT_EQ(nexts, 1);
    testsupport::shownChild<QPushButton>(&step, QStringLiteral("back"))->click();
    EXPECT_EQ(backs, 1);
}

TEST(MicrophoneCheck, OpensTheDefaultDeviceAndLeavesNoProbeFileBehind)
{
    auto owned = std::make_unique<fakes::FakeAudioCapture>();
    fakes::FakeAudioCapture *capture = owned.get();
    AudioCapture::setInstance(std::move(owned));
    // One open of the default device, stopped afterwards, with its recording path removed.
    runTask(openDefaultMicrophoneOnce());
    ASSERT_EQ(capture->starts.size(), 1);
    EXPECT_EQ(capture->starts.at(0).number, AudioCapture::defaultDevice);
    EXPECT_FALSE(capture->isRunning());
    EXPECT_FALSE(QFileInfo::exists(capture->starts.at(0).path));

    // A failed start throws, and the second start's file is still removed.
    capture->startFailure = QStringLiteral("Device busy");
    EXPECT_THROW(runTask(openDefaultMicrophoneOnce()), Exception);
    EXPECT_FALSE(QFileInfo::exists(capture->starts.at(1).path));
    // Clears the shared instance so later tests do not use this fake.
    AudioCapture::setInstance(nullptr);
}

TEST(AccessibilityHelper, AsksTheHostsClipboardChannelAndCountsOddAnswersAsNo)
{
    const struct
    {
        platform::Value answer;
        bool expected;
    } cases[] = {{true, true}, {false, false}, {QStringLiteral("yes"), false}, {platform::Value(), false}};
    for (const auto &c : cases) {
        // A fresh host for each case, so its calls list holds only this case's check and request,
        // both on the clipboard service channel.
        fakes::FakeHostWindowChannels host;
        host.accessibilityAnswer = c.answer;
        EXPECT_EQ(runTask(AccessibilityHelper::hasAccessibilityPermissions()), c.expected);
        EXPECT_EQ(runTask(AccessibilityHelper::requestAccessibilityPermissions()), c.expected);
        EXPECT_EQ(host.calls, (QStringList{"clipboard_service.hasAccessibilityPermissions",
                                           "clipboard_service.requestAccessibilityPermissionsNonSandbox"}));
    }
    // Nobody serves the channel.
    EXPECT_FALSE(runTask(AccessibilityHelper::hasAccessibilityPermissions()));
}
