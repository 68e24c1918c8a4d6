/*
 * Drives SetupStepState directly through its three stages: audio device, hotkey and languages. It
 * runs on the SetupTest world of a fake microphone and a recording fake of the host's hotkey
 * channel. Tests move between stages with nextStage and previousStage and read preferences back
 * with stored. They inspect what reached the host through hotkeyCalls. Together they cover the
 * level check and its recording files, the hotkey listener's start and stop around stage changes
 * and failures, preset storage, and the one-to-four language choice.
 */
#include "app/support/preference_keys.h"
#include "setup_fixture.h"
#include "support/coro.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

namespace {

std::optional<QString> stored(const prefkeys::StringKey &key)
{
    // Reads synchronously through runTask; the tests compare with nullopt to see that a key was
    // cleared.
    return runTask(platform::Preferences::instance().getString(key.key()));
}

QStringList modifiersOf(const fakes::FakeHostChannels::Call &call)
{
    return call.arguments.toMap().value(QStringLiteral("modifiers")).toStringList();
}

// The calls made on the hotkey channel, from the given one on.
QList<fakes::FakeHostChannels::Call> hotkeyCalls(const fakes::FakeHostChannels &host, qsizetype from = 0)
{
    QList<fakes::FakeHostChannels::Call> calls;
    for (const fakes::FakeHostChannels::Call &call : host.calls) {
        if (call.channel == QLatin1String(fakes::FakeHostChannels::hotkeyChannel))
            calls.append(call);
    }
    // Filters by channel first, so from counts only hotkey calls; a from past the end gives an
    // empty list.
    return calls.mid(from);
}

}

TEST_F(SetupTest, AFirstStartOffersDefaultAndChecksTheLevelOfTheSystemInput)
{
    auto state = makeState();
    EXPECT_EQ(state->stage(), SetupStage::audioDevice);
    EXPECT_FALSE(state->isLoadingDevices());
    EXPECT_EQ(state->getStageTitle(), "Choose Audio Device");
    EXPECT_EQ(state->stageSubline(), " needs to know which microphone you'll use:");
    EXPECT_EQ(state->getButtonText(), "Continue");
    EXPECT_TRUE(state->isNextEnabled());
    QStringList labels;
    for (const SetupStepState::DeviceEntry &entry : state->deviceEntries())
        labels.append(entry.label);
    EXPECT_EQ(labels, (QStringList{"Default", "Desk Mic", "Headset"}));
    // nullopt is the Default entry, the first of the three labels.
    EXPECT_EQ(state->shownDeviceId(), std::nullopt);
    EXPECT_EQ(state->selectedPreset(), HotkeyPreset::fnCtrl);
    EXPECT_EQ(state->hotkeyName(), "Super+Ctrl");

    ASSERT_TRUE(state->isListening());
    ASSERT_EQ(capture.starts.size(), 1);
    // With nothing stored, the level check records from the capture's default device.
    EXPECT_EQ(capture.starts.first().number, AudioCapture::defaultDevice);
    QSignalSpy levels(state.get(), &SetupStepState::levelChanged);
    capture.level = -22.5;
    // Two 50 ms ticks are enough for at least one level update to be emitted.
    advance(100ms);
    ASSERT_FALSE(levels.isEmpty());
    EXPECT_DOUBLE_EQ(state->level(), 0.5);
}

TEST_F(SetupTest, AChosenMicrophoneIsStoredAtOnceAndTheCheckMovesToIt)
{
    auto state = makeState();
    // Choosing stores both id and label right away and restarts the check on device 1, hence the
    // second capture start.
    runTask(state->chooseDevice(QStringLiteral("1")));
    EXPECT_EQ(stored(prefkeys::selectedInputDeviceId), "1");
    EXPECT_EQ(stored(prefkeys::selectedInputDeviceLabel), "Headset");
    EXPECT_EQ(state->shownDeviceId(), "1");
    ASSERT_EQ(capture.starts.size(), 2);
    EXPECT_EQ(capture.starts.last().number, 1);
    EXPECT_TRUE(state->isListening());

    // Choosing Default removes both keys instead of storing an empty value.
    runTask(state->chooseDevice(std::nullopt));
    EXPECT_EQ(stored(prefkeys::selectedInputDeviceId), std::nullopt);
    EXPECT_EQ(stored(prefkeys::selectedInputDeviceLabel), std::nullopt);
    EXPECT_EQ(capture.starts.last().number, AudioCapture::defaultDevice);

    // A stored microphone that is gone shows Default again.
    runTask(state->chooseDevice(QStringLiteral("0")));
    // Device 0 disappears from the list; refreshing finds the stored id missing, clears it and
    // shows Default.
    capture.setDevices({{1, QStringLiteral("Headset")}}, false);
    runTask(state->refreshDevices());
    EXPECT_EQ(state->shownDeviceId(), std::nullopt);
    EXPECT_EQ(stored(prefkeys::selectedInputDeviceId), std::nullopt);
}

TEST_F(SetupTest, NoLevelCheckRecordingStaysOnDisk)
{
    auto state = makeState();
    // While listening exactly one recording file exists; switching devices below deletes the old
    // one.
    EXPECT_EQ(recordingsOnDisk().size(), 1);
    runTask(state->chooseDevice(QStringLiteral("0")));
    EXPECT_EQ(recordingsOnDisk(), QStringList{capture.starts.last().path});

    // Leaving the audio stage stops the check and deletes its file.
    runTask(state->nextStage());
    settle();
    EXPECT_FALSE(state->isListening());
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(recordingsOnDisk().isEmpty());

    // Coming back starts a third capture and a new file.
    state->previousStage();
    settle();
    EXPECT_TRUE(state->isListening());
    EXPECT_EQ(capture.starts.size(), 3);
    EXPECT_EQ(recordingsOnDisk().size(), 1);

    // Destroying the state while listening also stops the recorder and removes the file.
    state.reset();
    settle();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(recordingsOnDisk().isEmpty());
}

TEST_F(SetupTest, ARecorderThatDoesNotStartLeavesTheCheckOffUntilTheNextTry)
{
    // The capture refuses to start, so the state stays not listening with level 0.
    capture.startFailure = QStringLiteral("device busy");
    auto state = makeState();
    EXPECT_FALSE(state->isListening());
    EXPECT_EQ(state->level(), 0);
    capture.startFailure.reset();
    // refreshDevices tries the check again once the failure is cleared.
    runTask(state->refreshDevices());
    EXPECT_TRUE(state->isListening());
}

TEST_F(SetupTest, LeavingTheMicrophoneStageBeforeTheListArrivesStartsNoCheck)
{
    auto state = std::make_unique<SetupStepState>([] {}, [] {}, services());
    // nextStage runs before start, so when the device list arrives the state is already past the
    // audio stage and must not start a check.
    runTask(state->nextStage());
    state->start();
    settle();
    EXPECT_FALSE(state->isLoadingDevices());
    EXPECT_TRUE(capture.starts.isEmpty());
}

TEST_F(SetupTest, TheHotkeyStageStoresThePresetAndWaitsForAPress)
{
    auto state = makeState();
    runTask(state->nextStage());
    settle();
    EXPECT_EQ(state->stage(), SetupStage::hotkey);
    EXPECT_EQ(state->getStageTitle(), "Choose Hotkeys");
    // Entering the hotkey stage stores the current preset even though the user chose nothing.
    EXPECT_EQ(stored(prefkeys::selectedHotkeyPreset), "fnCtrl");
    EXPECT_TRUE(state->isWaitingForHotkey());
    EXPECT_FALSE(state->isNextEnabled());
    EXPECT_EQ(state->getButtonText(), "Press Super+Ctrl");
    const auto calls = hotkeyCalls(host);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().method, "startListening");
    // The Linux name Super+Ctrl is sent to the host as the function and control modifiers.
    EXPECT_EQ(modifiersOf(calls.first()), (QStringList{"function", "control"}));

    // A press held past half a second does not count.
    press("onLongPress");
    EXPECT_FALSE(state->hotkeyPressed());

    // A short press marks the hotkey as working, stops the listener and enables Continue.
    press();
    EXPECT_TRUE(state->hotkeyPressed());
    EXPECT_FALSE(state->isWaitingForHotkey());
    EXPECT_TRUE(state->isNextEnabled());
    EXPECT_EQ(state->getButtonText(), "Continue");
    EXPECT_EQ(host.methods(fakes::FakeHostChannels::hotkeyChannel), (QStringList{"startListening", "stopListening"}));
    EXPECT_FALSE(listener.isListening());

    runTask(state->nextStage());
    EXPECT_EQ(state->stage(), SetupStage::languages);
    EXPECT_EQ(state->stageSubline(), std::nullopt);

    // Back to the hotkey: it must be pressed again.
    state->previousStage();
    settle();
    EXPECT_EQ(state->stage(), SetupStage::hotkey);
    EXPECT_FALSE(state->hotkeyPressed());
    EXPECT_FALSE(state->isNextEnabled());
    EXPECT_TRUE(listener.isListening());
    runTask(state->nextStage());
    EXPECT_EQ(state->stage(), SetupStage::hotkey);

    // Going back again to the audio stage stops the listener.
    state->previousStage();
    EXPECT_EQ(state->stage(), SetupStage::audioDevice);
    EXPECT_FALSE(listener.isListening());
}

TEST_F(SetupTest, AnotherChipIsStoredAndTestedAtOnce)
{
    auto state = makeState();
    runTask(state->nextStage());
    settle();
    press();
    ASSERT_TRUE(state->hotkeyPressed());
    // Counts existing hotkey calls so the checks below see only calls made by choosing a preset.
    const qsizetype before = hotkeyCalls(host).size();

    // Choosing another preset stores it and starts listening for it at once, dropping the earlier
    // press.
    runTask(state->choosePreset(HotkeyPreset::ctrlEscape));
    settle();
    EXPECT_EQ(stored(prefkeys::selectedHotkeyPreset), "ctrlEscape");
    EXPECT_FALSE(state->hotkeyPressed());
    EXPECT_TRUE(state->isWaitingForHotkey());
    EXPECT_EQ(state->getButtonText(), "Press Ctrl+Esc");
    const auto calls = hotkeyCalls(host, before);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(modifiersOf(calls.first()), QStringList{"control"});
    EXPECT_EQ(calls.first().arguments.toMap().value(QStringLiteral("keyCode")).toLongLong(), 53);

    // The chip already chosen changes nothing.
    runTask(state->choosePreset(HotkeyPreset::ctrlEscape));
    settle();
    EXPECT_EQ(hotkeyCalls(host, before).size(), 1);
    EXPECT_TRUE(state->isWaitingForHotkey());

    runTask(state->choosePreset(HotkeyPreset::ctrlOption));
    settle();
    // Skips the ctrlEscape start call; a real change is a stop followed by a start with the new
    // modifiers.
    const auto restart = hotkeyCalls(host, before + 1);
    ASSERT_EQ(restart.size(), 2);
    EXPECT_EQ(restart.at(0).method, "stopListening");
    EXPECT_EQ(modifiersOf(restart.at(1)), (QStringList{"control", "option"}));
    press();
    EXPECT_TRUE(state->hotkeyPressed());
}

TEST_F(SetupTest, APresetTheHostRefusesIsNotKept)
{
    // Preloads fnShift so the state starts on a preset other than the default.
    runTask(platform::Preferences::instance().setString(prefkeys::selectedHotkeyPreset.key(), QStringLiteral("fnShift")));
    auto state = makeState();
    EXPECT_EQ(state->selectedPreset(), HotkeyPreset::fnShift);
    runTask(state->nextStage());
    settle();
    ASSERT_TRUE(state->isWaitingForHotkey());

    QSignalSpy failures(state.get(), &SetupStepState::failed);
    // The host now fails every startListening call.
    host.failing = QStringList{QStringLiteral("startListening")};
    runTask(state->choosePreset(HotkeyPreset::ctrlOption));
    settle();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.first().first().toString(), "Failed to start hotkey listener");
    EXPECT_FALSE(state->isWaitingForHotkey());
    EXPECT_FALSE(state->isNextEnabled());
    // On a refused start both the selection and the stored value fall back to fnShift, and
    // Continue stays disabled.
    EXPECT_EQ(state->selectedPreset(), HotkeyPreset::fnShift);
    EXPECT_EQ(stored(prefkeys::selectedHotkeyPreset), "fnShift");

    // Another chip tries again.
    host.failing.clear();
    // With the host working again, a different chip starts listening and is stored.
    runTask(state->choosePreset(HotkeyPreset::fnEscape));
    settle();
    EXPECT_TRUE(state->isWaitingForHotkey());
    press();
    EXPECT_TRUE(state->hotkeyPressed());
    EXPECT_EQ(stored(prefkeys::selectedHotkeyPreset), "fnEscape");
}

TEST_F(SetupTest, LeavingWhileTheHostAnswersStopsTheLateListener)
{
    auto state = makeState();
    // The start request is sent but its answer is not yet processed.
    runTask(state->nextStage());
    // The host's answer is still on its way.
    state->previousStage();
    settle();
    EXPECT_FALSE(listener.isListening());
    // When the late answer arrives after leaving, the state stops that listener right away.
    EXPECT_EQ(host.methods(fakes::FakeHostChannels::hotkeyChannel), (QStringList{"startListening", "stopListening"}));

    runTask(state->nextStage());
    // Destroying the state before the answer arrives must also leave nothing listening.
    state.reset();
    settle();
    EXPECT_FALSE(listener.isListening());
}

TEST_F(SetupTest, LanguageChoiceKeepsOneToFourInTheOrderChosen)
{
    auto state = makeState();
    const LanguageSelection &languages = state->languages();
    EXPECT_FALSE(languages.isLoadingLanguages());
    // The list has 47 codes, starts with ar, ends with cy and leaves out "auto".
    ASSERT_EQ(languages.availableLanguages().size(), 47);
    EXPECT_EQ(languages.availableLanguages().first(), "ar");
    EXPECT_EQ(languages.availableLanguages().last(), "cy");
    EXPECT_FALSE(languages.availableLanguages().contains("auto"));
    EXPECT_EQ(languages.selectedLanguages(), QStringList{"en"});

    const struct
    {
        const char *code;
        bool select;
        QStringList expected;
    } steps[] = {
        {"en", false, {"en"}},  // the only one stays
        {"de", true, {"en", "de"}},
        {"en", false, {"de"}},
        {"fr", true, {"de", "fr"}},
        {"fr", true, {"de", "fr"}},
        {"it", true, {"de", "fr", "it"}},
        {"es", true, {"de", "fr", "it", "es"}},
        {"nl", true, {"de", "fr", "it", "es"}},  // a fifth
        {"it", false, {"de", "fr", "es"}},
        {"nl", true, {"de", "fr", "es", "nl"}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.code);
        state->toggleLanguage(QString::fromLatin1(step.code), step.select);
        EXPECT_EQ(languages.selectedLanguages(), step.expected);
    }
    // With four selected, every unselected code is blocked and selected ones are not.
    EXPECT_TRUE(languages.isBlocked("pl"));
    EXPECT_FALSE(languages.isBlocked("de"));
    EXPECT_EQ(LanguageSelection::displayName("nl"), "Dutch");
    // An unknown code is shown as the code itself.
    EXPECT_EQ(LanguageSelection::displayName("xx"), "xx");
}

TEST_F(SetupTest, GoingAwayStopsOnlyTheListenerTheStepStarted)
{
    auto state = makeState();
    runTask(state->nextStage());
    settle();
    ASSERT_TRUE(listener.isListening());
    // Destroying the state stops the listener it started itself.
    state.reset();
    EXPECT_FALSE(listener.isListening());

    // The next step has installed its own actions before this one is deleted.
    state = makeState();
    runTask(state->nextStage());
    settle();
    press();
    runTask(state->nextStage());
    ASSERT_EQ(state->stage(), SetupStage::languages);
    // A listener started from outside after the step is done must survive the step's destruction.
    ASSERT_TRUE(runTask(listener.startListening([] {})));
    state.reset();
    EXPECT_TRUE(listener.isListening());
}
