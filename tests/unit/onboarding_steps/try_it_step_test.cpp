/*
 * Tests the try-it onboarding step, both its state and its widget. The state records through the
 * recorder, hands each file to the scripted pipeline, shows the outcome and deletes the recording
 * and its 16-bit copy. The fixture builds one TryItStepState around the pipeline's transcriber and
 * lets its start-up work finish. press() delivers a named hotkey callback through the host, and
 * recordOnce() turns listening on and presses twice. Tests then read status, labels, volume, files
 * on disk and the hotkey channel calls. Tests that need the widget pass the state to a TryItStep.
 */
#include "app/hotkey/hotkey_storage.h"
#include "app/i18n/interface_language.h"
#include "app/onboarding/onboarding_page.h"
#include "app/onboarding/onboarding_page_state.h"
#include "app/onboarding/try_it/try_it_step.h"
#include "app/onboarding/try_it/try_it_step_state.h"
#include "app/ui/widgets/keyboard/hotkey_display.h"
#include "platform/signal_awaiter.h"
#include "support/log_capture.h"
#include "support/shown_child.h"
#include "unit/dictation/dictation_fixture.h"

#include <QLabel>
#include <QPushButton>

namespace {

// The dictation pipeline as the step sees it: it writes the 16-bit copy beside
// the recording, as the real one does, then answers as scripted. While `held`
// it waits for release().
class FakePipeline : public QObject
{
    Q_OBJECT

public:
    // Each answer picks a branch of transcribe: text and emptyText succeed with pasted true,
    // noText yields no text with pasted false, noVoice throws NoVoiceDetectedException, and
    // failure falls out of the switch into the generic Exception.
    enum class Answer { text, emptyText, noText, noVoice, failure };

    // Logs the path, then writes an empty file at the path pcm16PathFor gives, so tests can check
    // that the step deletes both files. It answers only after any hold ends.
    QCoro::Task<TranscriptionResult> transcribe(QString wavPath)
    {
        // The coroutine can be suspended past the pipeline's life, so `answer` is read only if
        // this pointer is still set; otherwise the text answer is used.
        QPointer self(this);
        transcribed.append(wavPath);
        const QString copy = transcription_service::pcm16PathFor(wavPath);
        // The temporary QFile creates the empty file and closes it when the statement ends.
        QFile(copy).open(QIODevice::WriteOnly);
        if (held) {
            // The awaiter is made only while held; release() clears held before emitting, so calls
            // made after a release answer at once.
            auto released = platform::nextSignal(this, &FakePipeline::released);
            co_await released;
        }
        const Answer scripted = self ? answer : Answer::text;
        switch (scripted) {
        case Answer::text:
            co_return TranscriptionResult{QStringLiteral("Hello from the test"), copy, true};
        case Answer::emptyText:
            co_return TranscriptionResult{QString(), copy, true};
        case Answer::noText:
            co_return TranscriptionResult{std::nullopt, copy, false};
        case Answer::noVoice:
            throw NoVoiceDetectedException();
        case Answer::failure:
            break;
        }
        throw Exception(QStringLiteral("The service is down"));
    }

    // The returned callable keeps `this`, so the pipeline must outlive every state given it. In
    // the fixture the pipeline is declared before the state and is therefore destroyed after it.
    TryItStepState::Transcriber transcriber()
    {
        return [this](QString wavPath) { return transcribe(std::move(wavPath)); };
    }

    // Clearing held first means a transcription started by a later press does not wait. The signal
    // then resumes every call that is suspended.
    void release()
    {
        held = false;
        emit released();
    }

    Answer answer = Answer::text;
    bool held = false;
    // Paths in call order, compared against the recorder's start paths to show which recording was
    // transcribed.
    QStringList transcribed;

signals:
    void released();
};

class TryItStepTest : public DictationTest
{
protected:
    // The state is made after the base SetUp, so the host, recorder capture and volume command it
    // talks to already exist. The settle lets initState's asynchronous work finish before any test
    // reads the status.
    void SetUp() override
    {
        DictationTest::SetUp();
        AppState::isLoggedIn = false;
        state = std::make_unique<TryItStepState>(pipeline.transcriber());
        state->initState();
        settle();
    }

    // The state is destroyed and settled before the base teardown, so its clean-up still reaches
    // live recorder and host objects.
    void TearDown() override
    {
        state.reset();
        settle();
        DictationTest::TearDown();
    }

    // With no argument this is a short press; the settle runs everything the callback queued.
    void press(const char *method = "onShortPress")
    {
        host.press(QString::fromLatin1(method));
        settle();
    }

    // Activates the hotkey, records and stops: one whole test.
    QString recordOnce()
    {
        // The first press starts a recording, which appends to capture.starts, and the second
        // stops it and hands the file to the pipeline. The path is empty when no recording began.
        state->startHotkeyListening();
        settle();
        press();
        const QString wav = capture.starts.isEmpty() ? QString() : capture.starts.last().path;
        press();
        return wav;
    }

    // Method names the step sent on the hotkey channel, in order, so tests can count
    // startListening and stopListening.
    QStringList hotkeyCalls() const { return host.methods(QString::fromLatin1(fakes::FakeHostChannels::hotkeyChannel)); }

    FakePipeline pipeline;
    std::unique_ptr<TryItStepState> state;
};

using Status = TryItStepState::Status;

}

TEST_F(TryItStepTest, AHotkeyTestShowsTheTextAndLeavesNoFileBehind)
{
    EXPECT_EQ(state->status(), Status::ready);
    EXPECT_EQ(state->mainButtonLabel(), "Start testing");
    EXPECT_TRUE(state->mainButtonEnabled());
    EXPECT_FALSE(hotkeyCalls().contains("startListening"));

    state->startHotkeyListening();
    settle();
    EXPECT_EQ(hotkeyCalls().count("startListening"), 1);
    EXPECT_EQ(state->status(), Status::hotkeyActive);
    EXPECT_EQ(state->mainButtonLabel(), "Press Super+Ctrl");
    EXPECT_FALSE(state->mainButtonEnabled());
    // Held past the long-press time: neither starts nor stops.
    press("onLongPress");
    EXPECT_TRUE(capture.starts.isEmpty());

    press();
    ASSERT_EQ(capture.starts.size(), 1);
    EXPECT_EQ(state->status(), Status::recording);
    // Recording raises the output volume to 100; after the outcome it is expected back at 40.
    EXPECT_EQ(volumeCommand->volume, 100);
    const QString wav = capture.starts.first().path;
    press();
    EXPECT_EQ(pipeline.transcribed, QStringList{wav});
    EXPECT_EQ(state->status(), Status::text);
    EXPECT_EQ(state->resultText(), "Hello from the test");
    EXPECT_TRUE(state->showsOutcomeButtons());
    EXPECT_FALSE(state->showsRetry());
    // The file checks follow one more settle, so clean-up queued after the outcome has run before
    // they look.
    settle();
    EXPECT_FALSE(QFileInfo::exists(wav));
    EXPECT_FALSE(QFileInfo::exists(transcription_service::pcm16PathFor(wav)));
    EXPECT_EQ(volumeCommand->volume, 40);

    // The hotkey stays active: the next press records again, clearing the outcome.
    press();
    EXPECT_EQ(state->status(), Status::recording);
    EXPECT_TRUE(state->resultText().isEmpty());
}

// Each row scripts one pipeline answer and lists the status, text, retry button and continue
// buttons the step must show for it.
TEST_F(TryItStepTest, EveryOutcomeOfATestAndTheFilesItLeaves)
{
    struct Case
    {
        FakePipeline::Answer answer;
        Status status;
        QString text;
        bool retry;
        bool continues;
    };
    const Case cases[] = {
        {FakePipeline::Answer::noVoice, Status::noVoice, "No Voice Detected", true, true},
        {FakePipeline::Answer::failure, Status::failure, "Transcription failed", true, true},
        {FakePipeline::Answer::noText, Status::failure, "Transcription failed", true, true},
        // An empty text shows no outcome: the card is back at "Hotkey Enabled!".
        {FakePipeline::Answer::emptyText, Status::hotkeyActive, "", false, false},
    };
    // One state serves every row: retryTranscription returns it to hotkeyActive, and recordOnce
    // turns listening on again before each recording.
    for (const Case &c : cases) {
        pipeline.answer = c.answer;
        const QString wav = recordOnce();
        settle();
        // The answer's enum index tags each failure, so it is clear which row broke.
        EXPECT_EQ(state->status(), c.status) << int(c.answer);
        EXPECT_EQ(state->resultText(), c.text) << int(c.answer);
        EXPECT_EQ(state->showsRetry(), c.retry) << int(c.answer);
        EXPECT_EQ(state->showsOutcomeButtons(), c.continues) << int(c.answer);
        // A failed test keeps neither the recording nor its 16-bit copy.
        EXPECT_FALSE(QFileInfo::exists(wav)) << int(c.answer);
        EXPECT_FALSE(QFileInfo::exists(transcription_service::pcm16PathFor(wav))) << int(c.answer);
        state->retryTranscription();
    }
}

// Retry does not transcribe the old file again, start a recording or restart listening. Only the
// next press records. After Continue, Back brings back the fresh "Start testing" card.
TEST_F(TryItStepTest, RetryWaitsForTheNextPressAndTheGuideStartsOver)
{
    pipeline.answer = FakePipeline::Answer::failure;
    recordOnce();
    ASSERT_EQ(state->status(), Status::failure);
    const int recordings = capture.starts.size();
    state->retryTranscription();
    settle();
    // Retry drops the failure and waits on the active hotkey. The unchanged counts show nothing
    // was recorded or sent again.
    EXPECT_EQ(state->status(), Status::hotkeyActive);
    EXPECT_EQ(capture.starts.size(), recordings);
    EXPECT_EQ(pipeline.transcribed.size(), 1);
    EXPECT_EQ(hotkeyCalls().count("startListening"), 1);

    pipeline.answer = FakePipeline::Answer::text;
    press();
    press();
    ASSERT_EQ(state->status(), Status::text);
    // Continue moves to the instructions and stops hotkey listening, both on the channel and in
    // the listener.
    state->proceedToInstructions();
    settle();
    EXPECT_EQ(state->stage(), TryItStage::instructions);
    EXPECT_EQ(hotkeyCalls().count("stopListening"), 1);
    EXPECT_FALSE(MacOSHotkeyListener::instance().isListening());

    state->goBackToTesting();
    EXPECT_EQ(state->stage(), TryItStage::testing);
    EXPECT_EQ(state->status(), Status::ready);
    EXPECT_TRUE(state->mainButtonEnabled());
    EXPECT_EQ(state->mainButtonLabel(), "Start testing");
}

// stopAndTranscribe with no recording never calls the pipeline and reports the recorder's failure.
TEST_F(TryItStepTest, ARecorderThatGaveNoFileIsARecordingFailure)
{
    // Nothing was ever started: the recorder has no file to give.
    runTask(state->stopAndTranscribe());
    EXPECT_EQ(state->status(), Status::failure);
    EXPECT_EQ(state->resultText(), "Recording failed");
    EXPECT_TRUE(pipeline.transcribed.isEmpty());
}

// A new state shows "Super+Ctrl" until loadSavedHotkeyPreset finishes. After that the stored
// ctrlOption preset shows as "Ctrl+Alt", also in the main button's label.
TEST_F(TryItStepTest, TheStoredHotkeyIsShownOnceLoaded)
{
    EXPECT_EQ(state->hotkeyDisplayName(), "Super+Ctrl");
    runTask(HotkeyStorage::saveHotkeyPreset(HotkeyPreset::ctrlOption));
    TryItStepState other(pipeline.transcriber());
    EXPECT_EQ(other.hotkeyDisplayName(), "Super+Ctrl");
    runTask(other.loadSavedHotkeyPreset());
    EXPECT_EQ(other.preset(), HotkeyPreset::ctrlOption);
    EXPECT_EQ(other.hotkeyDisplayName(), "Ctrl+Alt");
    other.startHotkeyListening();
    EXPECT_EQ(other.mainButtonLabel(), "Press Ctrl+Alt");
}

TEST_F(TryItStepTest, LeavingWhileRecordingStopsTheRecorderDeletesTheFileAndRestoresTheVolume)
{
    state->startHotkeyListening();
    settle();
    press();
    ASSERT_EQ(state->status(), Status::recording);
    const QString wav = capture.starts.first().path;
    EXPECT_EQ(volumeCommand->volume, 100);
    // The level stream is taken while recording so that, after the state is gone, the test can
    // check that it was closed.
    LevelStream *levels = RecordingService::instance().amplitudeStream();

    state.reset();
    settle();
    EXPECT_FALSE(RecordingService::instance().isRecording());
    EXPECT_EQ(capture.finished, QStringList{wav});
    EXPECT_FALSE(QFileInfo::exists(wav));
    EXPECT_EQ(volumeCommand->volume, 40);
    EXPECT_TRUE(levels->isClosed());
    EXPECT_EQ(hotkeyCalls().count("stopListening"), 1);
    // Presses no longer reach the step.
    press();
    EXPECT_EQ(capture.starts.size(), 1);
    EXPECT_TRUE(pipeline.transcribed.isEmpty());
}

TEST_F(TryItStepTest, ATranscriptionOutlivingTheStepStillDeletesItsFiles)
{
    // The pipeline is held, so after recordOnce the transcription stays suspended and the status
    // stays at transcribing.
    pipeline.held = true;
    const QString wav = recordOnce();
    ASSERT_EQ(state->status(), Status::transcribing);
    EXPECT_EQ(state->mainButtonLabel(), "Transcribing...");
    EXPECT_FALSE(state->mainButtonEnabled());
    // The state is destroyed while its transcription is suspended; the deletion must still happen
    // once the pipeline answers.
    state.reset();
    settle();
    // The running transcription still reads the recording.
    EXPECT_TRUE(QFileInfo::exists(wav));
    pipeline.release();
    settle();
    EXPECT_FALSE(QFileInfo::exists(wav));
    EXPECT_FALSE(QFileInfo::exists(transcription_service::pcm16PathFor(wav)));
}

// With the pipeline held, a press during the transcription starts a second recording with its own
// path. Each test then deletes only its own files, when its own flow ends.
TEST_F(TryItStepTest, APressDuringATranscriptionRecordsAgainAndBothTestsCleanUp)
{
    pipeline.held = true;
    const QString first = recordOnce();
    ASSERT_EQ(state->status(), Status::transcribing);
    press();
    ASSERT_EQ(state->status(), Status::recording);
    const QString second = capture.starts.last().path;
    ASSERT_NE(first, second);
    // The first test ends while the second records; its outcome waits behind the recording.
    pipeline.release();
    settle();
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_EQ(state->status(), Status::recording);
    // Continue after that outcome also ends the newer recording.
    ASSERT_TRUE(state->showsOutcomeButtons());
    state->proceedToInstructions();
    settle();
    EXPECT_FALSE(RecordingService::instance().isRecording());
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_EQ(volumeCommand->volume, 40);
}

TEST_F(TryItStepTest, TheStepDrawsItsButtonsAndCompletesWithGetStarted)
{
    int completions = 0;
    int backs = 0;
    // The fixture stops owning the state; stepState keeps a raw pointer so the test can read the
    // stage through the widget's life.
    auto *stepState = state.release();
    // The counters record calls of the completion callback and the back callback.
    TryItStep step([&] { ++completions; }, [&] { ++backs; }, stepState);
    settle();
    auto *main = testsupport::shownChild<QPushButton>(&step, QStringLiteral("mainButton"));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->text(), "Start testing");
    // The main button turns hotkey listening on, after which it is disabled like the label state.
    main->click();
    settle();
    EXPECT_FALSE(testsupport::shownChild<QPushButton>(&step, QStringLiteral("mainButton"))->isEnabled());

    // A no-voice outcome shows both retry and continue, so the continue button can be clicked.
    pipeline.answer = FakePipeline::Answer::noVoice;
    press();
    press();
    settle();
    EXPECT_NE(testsupport::shownChild<QPushButton>(&step, QStringLiteral("retry")), nullptr);
    testsupport::shownChild<QPushButton>(&step, QStringLiteral("continue"))->click();
    settle();
    EXPECT_EQ(stepState->stage(), TryItStage::instructions);
    EXPECT_EQ(testsupport::shownChild<QWidget>(&step, QStringLiteral("testing")), nullptr);
    testsupport::shownChild<QPushButton>(&step, QStringLiteral("getStarted"))->click();
    EXPECT_EQ(completions, 1);
    // In the instructions, back returns to testing; in testing, back calls the back callback.
    testsupport::shownChild<QPushButton>(&step, QStringLiteral("back"))->click();
    settle();
    EXPECT_EQ(stepState->stage(), TryItStage::testing);
    testsupport::shownChild<QPushButton>(&step, QStringLiteral("back"))->click();
    EXPECT_EQ(backs, 1);
}

// A step line that carries the key caps flows like text: in a narrow window
// its words wrap one by one over the width the line has (no word label runs
// over two lines in a narrow block), and the words before and after the caps
// stand on one baseline. Polish words are long enough to wrap here.
TEST_F(TryItStepTest, StepLinesWithKeyCapsWrapAsTextOnOneBaseline)
{
    // Polish is chosen because its words are long enough to wrap at this width; English is set
    // again at the end.
    runTask(locale::setLanguage(QStringLiteral("pl")));
    TryItStep step([] {}, [] {}, state.release());
    step.resize(760, 700);
    step.show();
    settle();
    for (const char *name : {"instruction1", "instruction3"}) {
        SCOPED_TRACE(name);
        const auto *line = testsupport::shownChild<QWidget>(&step, QString::fromLatin1(name));
        ASSERT_NE(line, nullptr);
        const auto *caps = line->findChild<HotkeyDisplay *>();
        ASSERT_NE(caps, nullptr);
        // The caps' box is mapped into the line's coordinates, like each word's box below, so the
        // two can be compared.
        const QRect capsBox(caps->mapTo(line, QPoint(0, 0)), caps->size());
        int besideCaps = 0;
        std::optional<int> baseline;
        // Skipped: blank labels, labels inside the caps, and labels whose text reads as a positive
        // integer.
        for (const QLabel *word : line->findChildren<QLabel *>()) {
            if (word->text().trimmed().isEmpty() || caps->isAncestorOf(word) || word->text().toInt() > 0)
                continue;
            EXPECT_LE(word->height(), word->fontMetrics().height() * 3 / 2) << word->text().toStdString();
            const QRect box(word->mapTo(line, QPoint(0, 0)), word->size());
            // Only words whose box overlaps the caps vertically count as standing beside them.
            if (box.bottom() < capsBox.top() || box.top() > capsBox.bottom())
                continue;
            ++besideCaps;
            // The baseline of text centred in the contents rect: with contents top 2, height 20,
            // ascent 12 and descent 4, the label's top plus 2 + (20+12-4)/2 = 16.
            const int wordBaseline = box.top() + word->contentsRect().top()
                + (word->contentsRect().height() + word->fontMetrics().ascent() - word->fontMetrics().descent()) / 2;
            if (!baseline)
                baseline = wordBaseline;
            EXPECT_EQ(wordBaseline, *baseline) << word->text().toStdString();
        }
        // At least two words must share the caps' row, one before them and one after.
        EXPECT_GE(besideCaps, 2);
    }
    runTask(locale::setLanguage(QStringLiteral("en")));
}

TEST_F(TryItStepTest, TheLastStepOfTheOnboardingIsTheTryItStep)
{
    fakes::FakeWindowControl pageWindow;
    OnboardingPage page(new OnboardingPageState([] {}, &pageWindow, true, []() -> QCoro::Task<bool> { co_return true; }));
    // Four nextStep calls from the page's first step must land on the TryItStep widget.
    for (int i = 0; i < 4; ++i)
        page.state()->nextStep();
    EXPECT_NE(qobject_cast<TryItStep *>(page.currentStepWidget()), nullptr);
}

#include "try_it_step_test.moc"
