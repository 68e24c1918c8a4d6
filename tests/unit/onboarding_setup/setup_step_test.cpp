/*
 * Tests the SetupStep widget on top of SetupStepState, finding children by object name and
 * clicking them as a user would. makeStep builds the widget around a fresh state whose callbacks
 * count into nexts and backs. shown, textOf and showsLabel read only what is visible inside the
 * step. The last test builds the whole onboarding page to check the step's place in it and its
 * Back path.
 */
#include "app/onboarding/onboarding_page.h"
#include "app/onboarding/onboarding_page_state.h"
#include "app/onboarding/setup/setup_step.h"
#include "app/ui/widgets/keyboard/hotkey_display.h"
#include "app/ui/widgets/keyboard/keyboard_visualizer.h"
#include "fakes/fake_host_window_channels.h"
#include "fakes/fake_window_control.h"
#include "setup_fixture.h"
#include "support/coro.h"
#include "support/shown_child.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

class SetupStepTest : public SetupTest
{
protected:
    SetupStep *makeStep()
    {
        auto *step = new SetupStep(new SetupStepState([this] { ++nexts; }, [this] { ++backs; }, services()));
        // m_step is destroyed before SetupTest's destructor runs, so the step is gone before the
        // listener is disposed and the messenger unset.
        m_step.reset(step);
        settle();
        return step;
    }

    template<typename T = QWidget>
    T *shown(const char *name)
    {
        return testsupport::shownChild<T>(m_step.get(), QString::fromLatin1(name));
    }

    // A missing or hidden label reads as an empty string, so a wrong name fails the comparison
    // instead of crashing.
    QString textOf(const char *name) { return shown<QLabel>(name) ? shown<QLabel>(name)->text() : QString(); }

    void click(const char *name)
    {
        QPushButton *button = shown<QPushButton>(name);
        // ASSERT returns from this helper only; the test goes on and fails later at the next
        // check.
        ASSERT_NE(button, nullptr) << name;
        button->click();
        settle();
    }

    bool showsLabel(const QString &text)
    {
        for (QLabel *label : m_step->findChildren<QLabel *>()) {
            // isVisibleTo judges visibility relative to the step, which itself is never shown on
            // screen.
            if (label->isVisibleTo(m_step.get()) && label->text() == text)
                return true;
        }
        return false;
    }

    std::unique_ptr<SetupStep> m_step;
};

}

TEST_F(SetupStepTest, TheMicrophoneStageListsTheDevicesAndGoesBackFromTheStep)
{
    makeStep();
    EXPECT_EQ(textOf("stageTitle"), "Choose Audio Device");
    EXPECT_EQ(textOf("stageDescription"), "Select your microphone and check that we can hear you clearly.");
    auto *devices = shown<QComboBox>("devices");
    ASSERT_NE(devices, nullptr);
    ASSERT_EQ(devices->count(), 3);
    EXPECT_EQ(devices->itemText(0), "Default");
    EXPECT_EQ(devices->currentIndex(), 0);
    EXPECT_EQ(devices->itemText(2), "Headset");
    EXPECT_TRUE(showsLabel("Listening..."));
    EXPECT_TRUE(showsLabel("Speak to test your microphone"));

    // Activating index 2 chooses Headset, device 1, as a user's pick would.
    emit devices->activated(2);
    settle();
    EXPECT_EQ(shown<QComboBox>("devices")->currentIndex(), 2);
    EXPECT_EQ(capture.starts.last().number, 1);

    // Back on the first stage hands off to the page's back callback and also ends the level check
    // and its file.
    click("back");
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(recordingsOnDisk().isEmpty());
}

TEST_F(SetupStepTest, TheHotkeyStageShowsTheKeysALinuxUserPresses)
{
    makeStep();
    click("next");
    EXPECT_EQ(textOf("stageTitle"), "Choose Hotkeys");
    auto *caps = shown<HotkeyDisplay>("descriptionHotkey");
    ASSERT_NE(caps, nullptr);
    // The fnCtrl preset is shown as Super and Ctrl caps.
    EXPECT_EQ(caps->labels(), (QStringList{"Super", "Ctrl"}));
    EXPECT_TRUE(showsLabel("Press "));
    const struct
    {
        const char *chip;
        const char *text;
    } chips[] = {
        {"preset_fnCtrl", "Super+Ctrl"},     {"preset_ctrlOption", "Ctrl+Alt"},  {"preset_fnShift", "Super+Shift"},
        {"preset_fnEscape", "Super+Esc"},    {"preset_ctrlEscape", "Ctrl+Esc"},
    };
    for (const auto &chip : chips) {
        auto *button = shown<QPushButton>(chip.chip);
        ASSERT_NE(button, nullptr) << chip.chip;
        EXPECT_EQ(button->text(), chip.text);
    }
    EXPECT_NE(shown<KeyboardVisualizer>("keyboard"), nullptr);
    auto *next = shown<QPushButton>("next");
    EXPECT_EQ(next->text(), "Press Super+Ctrl");
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(textOf("hotkeyStatus"), "Press Super+Ctrl now");
    EXPECT_EQ(textOf("hotkeySubline"), "Waiting for hotkey combination...");

    press();
    EXPECT_EQ(textOf("hotkeyStatus"), "Hotkey works perfectly!");
    EXPECT_EQ(textOf("hotkeySubline"), "Your hotkey combination is working correctly");
    EXPECT_TRUE(shown<QPushButton>("next")->isEnabled());

    // The host refuses the new preset, so the status falls back to the earlier, still selected
    // Super+Ctrl and the error goes to the page notice.
    host.failing = QStringList{QStringLiteral("startListening")};
    click("preset_ctrlOption");
    EXPECT_EQ(textOf("hotkeyStatus"), "Super+Ctrl");
    EXPECT_EQ(textOf("hotkeySubline"), "Is your hotkey combination");
    EXPECT_EQ(textOf("pageNotice"), "Failed to start hotkey listener");
}

TEST_F(SetupStepTest, TheLanguagesStageSummarisesTheChoiceAndNamesTheLimit)
{
    SetupStep *step = makeStep();
    click("next");
    press();
    click("next");
    EXPECT_EQ(textOf("stageTitle"), "Set your default language(s)");
    EXPECT_EQ(textOf("selectedHeading"), "Your selected languages (1/4):");
    // Selected chips carry a check mark before the language name.
    EXPECT_EQ(shown<QPushButton>("language_en")->text(), "\u2713 English");
    for (const char *code : {"language_de", "language_fr", "language_it"})
        click(code);
    EXPECT_EQ(textOf("selectedHeading"), "Your selected languages (4/4):");
    QStringList names;
    for (QLabel *label : step->findChildren<QLabel *>(QStringLiteral("selectedLanguage"))) {
        if (label->isVisibleTo(step))
            names.append(label->text());
    }
    EXPECT_EQ(names, (QStringList{"English", "German", "French", "Italian"}));
    // Once four are chosen, unselected chips get the limit tooltip and clicking one (pl below)
    // changes nothing.
    EXPECT_EQ(shown<QPushButton>("language_pl")->toolTip(), "Maximum 4 languages allowed");
    EXPECT_EQ(shown<QPushButton>("language_de")->toolTip(), "");
    click("language_pl");
    EXPECT_EQ(textOf("selectedHeading"), "Your selected languages (4/4):");

    click("next");
    EXPECT_EQ(nexts, 1);
}

TEST_F(SetupStepTest, TheOnboardingShowsItFourthAndItsFirstBackReturnsToPermissions)
{
    fakes::FakeHostWindowChannels windowChannels;
    fakes::FakeWindowControl window;
    // The page builds its own step from these global instances, so they are set before the page
    // and cleared only after it is gone and events have settled.
    InputDeviceManager::setInstance(std::make_unique<InputDeviceManager>(capture));
    RecordingService::setInstance(std::make_unique<RecordingService>(capture, *volume, clock));
    {
        OnboardingPage page(new OnboardingPageState([] {}, &window, true, []() -> QCoro::Task<bool> { co_return true; }));
        for (int i = 0; i < 3; ++i)
            page.state()->nextStep();
        auto *step = qobject_cast<SetupStep *>(page.currentStepWidget());
        ASSERT_NE(step, nullptr);
        settle();
        EXPECT_TRUE(step->state()->isListening());
        testsupport::shownChild<QPushButton>(step, QStringLiteral("back"))->click();
        settle();
        // Its Back returns to step 2 and stops the level check in the global recorder.
        EXPECT_EQ(page.state()->currentStep(), 2);
        EXPECT_FALSE(RecordingService::instance().isRecording());
        EXPECT_TRUE(recordingsOnDisk().isEmpty());
    }
    settle();
    RecordingService::setInstance(nullptr);
    InputDeviceManager::setInstance(nullptr);
}
