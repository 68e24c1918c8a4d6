/*
 * Tests RecordingFormState, the state behind the recording window, over the DictationTest
 * fixture's fake clock, audio capture, host channels, window, tray and preference store. A
 * ScriptedPipeline is installed as the static transcriber before each form is built, and each
 * transcription takes its next scripted outcome, so a test chooses the text, the paste result or
 * the exception. Tests drive the form through startRecording, stopAndTranscribe,
 * retryTranscription, escAction and cancelRecording, run the returned tasks with runTask, pump
 * events with settle and move the fake clock with advance. They then check the error message,
 * Retry state, window visibility and which recording files remain. Several tests destroy the form
 * in the middle of an operation to check that the microphone, Esc listening and files are released
 * all the same.
 */
#include "app/audio/audio_capture.h"
#include "app/dictation/recording_form_state.h"
#include "app/dictation/recording_form_format.h"
#include "app/hotkey/global_hotkey_listener.h"
#include "app/i18n/current_translations.h"
#include "app/modes/active_mode_manager.h"
#include "app/modes/mode_storage.h"
#include "app/transcription/cloud/cloud_transcription_exceptions.h"
#include "dictation_fixture.h"
#include "platform/http_client.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <deque>
#include <functional>

using namespace std::chrono_literals;

namespace {

// The pipeline as the form sees it: each run takes the next scripted outcome,
// makes the 16-bit copy beside the recording as the real one does, and counts.
struct ScriptedPipeline
{
    // An outcome with no text and a fail function makes the run throw; pasted set to false reports
    // that pasting the text failed.
    struct Outcome
    {
        std::optional<QString> text;
        std::function<void()> fail;
        bool pasted = true;
    };

    // Consumed from the front; once empty, each run answers hello with a successful paste.
    std::deque<Outcome> outcomes;
    // The WAV path of every run in order, so tests can count runs and check which recording was
    // sent.
    QStringList runs;
    // When set, each run answers a second later on this clock, as a real
    // engine takes its time.
    platform::Clock *pauseOn = nullptr;

    RecordingFormState::Transcriber transcriber()
    {
        return [this](QString wavPath) -> QCoro::Task<TranscriptionResult> {
            runs.append(wavPath);
            // An empty 16-bit copy is created beside the recording so tests can check whether the
            // form deletes it; the temporary QFile closes the file at the end of the statement.
            const QString copy = transcription_service::pcm16PathFor(wavPath);
            QFile(copy).open(QIODevice::WriteOnly);
            // The front is read before it is popped, so an empty queue falls back to the default
            // outcome.
            Outcome outcome = outcomes.empty() ? Outcome{QStringLiteral("hello")} : outcomes.front();
            if (!outcomes.empty())
                outcomes.pop_front();
            // Past this wait only the run's own copies: the panel that holds
            // this transcriber may be gone.
            if (platform::Clock *clock = pauseOn) {
                auto pause = clock->sleep(1s);
                co_await pause;
            }
            // The exception is thrown inside the coroutine and surfaces at whatever awaits the
            // task.
            if (outcome.fail)
                outcome.fail();
            TranscriptionResult result;
            result.text = outcome.text;
            // The copy's path is returned for failures too, so the form can decide whether to
            // delete it.
            result.pcm16Path = copy;
            result.pasted = outcome.pasted;
            co_return result;
        };
    }
};

class RecordingFormStateTest : public DictationTest
{
protected:
    void SetUp() override
    {
        DictationTest::SetUp();
        // With no stored close behaviour, no focused editable element means the window stays open
        // with the text.
        host.answers[QStringLiteral("isEditableElementFocused")] = false;
        window.showWithoutFocus();
        // Installed before the form is built and cleared only after TearDown has destroyed the
        // form.
        RecordingFormState::setTranscriber(pipeline.transcriber());
        form = std::make_unique<RecordingFormState>(&window);
        form->initialize();
        settle();
    }

    void TearDown() override
    {
        // The form goes first, so its own teardown still finds the transcriber and the fixture's
        // fakes in place.
        form.reset();
        RecordingFormState::setTranscriber(nullptr);
        DictationTest::TearDown();
    }

    void setCloseBehavior(const QString &name)
    {
        // runTask waits until the preference store has written the value.
        runTask(prefs.store().setString(prefkeys::recordingWindowCloseBehavior.key(), name));
    }

    // Records once and stops: the path of the recording.
    QString recordAndStop()
    {
        runTask(form->startRecording());
        EXPECT_TRUE(form->isRecording());
        // The path is read while the recording runs, before stopAndTranscribe.
        const QString path = *RecordingService::instance().currentPath();
        runTask(form->stopAndTranscribe());
        return path;
    }

    ScriptedPipeline pipeline;
    std::unique_ptr<RecordingFormState> form;
};

// Returns a callable that throws a fresh E built from copies of args each time it runs, for use as
// a scripted or expected failure.
template<typename E, typename... Args>
std::function<void()> throws(Args... args)
{
    return [=] { throw E(args...); };
}

}

TEST(RecordingFormFormat, DurationsAndModeNameCuts)
{
    // Minutes are not wrapped into hours: 120 minutes reads 120:00.
    EXPECT_EQ(formatDuration(7s), QStringLiteral("00:07"));
    EXPECT_EQ(formatDuration(5min), QStringLiteral("05:00"));
    EXPECT_EQ(formatDuration(120min), QStringLiteral("120:00"));

    const QString name23 = QStringLiteral("abcdefghijklmnopqrstuvw");
    const QString name24 = name23 + QLatin1Char('x');
    // The list length lets 23 characters through and cuts a 24-character name to its first 23 plus
    // an ellipsis; the field length cuts at 18.
    EXPECT_EQ(shortenModeName(name24, modeListNameLength), name23 + QStringLiteral("..."));
    EXPECT_EQ(shortenModeName(name23, modeListNameLength), name23);
    EXPECT_EQ(shortenModeName(name23, modeFieldNameLength), name23.left(18) + QStringLiteral("..."));
    // A cut never splits a surrogate pair: the emoji stays whole or goes whole.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xA4");
    const QString withPair = QString(17, QLatin1Char('a')) + emoji + QStringLiteral("tail");
    // With 17 letters first, the surrogate pair fills units 17 and 18, so a cut at 18 would split
    // it; the whole pair goes and the 17 letters stay.
    EXPECT_EQ(shortenModeName(withPair, modeFieldNameLength), QString(17, QLatin1Char('a')) + QStringLiteral("..."));
}

// Failures no Retry can cure (access denied, no voice, no credits) delete the recording and offer
// no Retry. Network, timeout, service and file-write failures keep the recording for a Retry.
TEST_F(RecordingFormStateTest, EachFailureGetsItsMessageRetryAndFileRule)
{
    struct Case
    {
        const char *name;
        std::function<void()> fail;
        QString message;
        bool creditLimit;
        bool retry;
        bool filesDeleted;
    };
    const QString failed = t.recording.transcriptionFailed();
    // An empty message marks the credit-limit cases, which set creditLimitReached instead of an
    // error text; the credits text case shows a plain Exception reading Insufficient credits is
    // handled the same way.
    const Case cases[] = {
        {"access", throws<AccessRestrictedException>(), t.recording.accessDenied(), false, false, true},
        {"network", throws<platform::HttpException>(platform::HttpException::Kind::Socket, QStringLiteral("Connection refused")),
         t.recording.networkError(), false, true, false},
        {"aborted", throws<platform::HttpException>(platform::HttpException::Kind::Cancelled, QStringLiteral("Operation canceled")),
         t.recording.networkError(), false, true, false},
        // The service took the recording and gave no answer in time: not a connection that is down.
        {"time limit", throws<platform::HttpException>(platform::HttpException::Kind::Timeout,
                                                       QStringLiteral("Request timeout: nothing moved for 60000 ms")),
         t.mode.serverNoAnswer(), false, true, false},
        {"no voice", throws<NoVoiceDetectedException>(), t.recording.noVoiceDetected(), false,
         false, true},
        {"credits", throws<InsufficientCreditsException>(), QString(), true, false, true},
        {"credits text", throws<Exception>(QStringLiteral("Insufficient credits left")), QString(), true, false, true},
        {"service", throws<TranscriptionException>(503), failed, false, true, false},
        {"other", throws<Exception>(QStringLiteral("engine broke")),
         failed + QStringLiteral(": Exception: engine broke"), false, true, false},
        // A token refresh that met a back-end outage.
        {"server failure", throws<ApiClientException>(503, QUrl(QStringLiteral("http://127.0.0.1:4011/api/v1/x"))),
         t.recording.serviceUnavailable(), false, true, false},
        {"back-end refusal", throws<ApiClientException>(400, QUrl(QStringLiteral("http://127.0.0.1:4011/api/v1/x"))),
         failed + QStringLiteral(": ClientException: Status code is 400"), false, true, false},
        // The 16-bit copy found the disk full: a Retry can send it once there is room.
        {"copy not written", throws<RecordingFileException>(QStringLiteral("Cannot create audio file")),
         t.recording.recordingNotSaved(), false, true, false},
    };
    for (const Case &c : cases) {
        // All cases share one form, so each new start must clear the previous case's error.
        pipeline.outcomes = {{std::nullopt, c.fail}};
        const QString path = recordAndStop();
        settle();
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(form->isTranscribing());
        EXPECT_TRUE(form->hasError());
        EXPECT_EQ(form->creditLimitReached(), c.creditLimit);
        // value_or turns a missing message into an empty string, so the credit cases compare
        // against their empty expectation.
        EXPECT_EQ(form->errorMessage().value_or(QString()), c.message);
        EXPECT_EQ(form->canRetry(), c.retry);
        EXPECT_EQ(QFileInfo::exists(path), !c.filesDeleted);
        // The failed run's 16-bit copy never stays behind.
        EXPECT_FALSE(QFileInfo::exists(transcription_service::pcm16PathFor(path)) && c.filesDeleted);
        EXPECT_FALSE(form->transcription().has_value());
        EXPECT_TRUE(window.isVisible());
    }
}

// Four failures script the first run plus three Retries. Remaining Retries read 3, 2, 1 as
// retryCount goes 0, 1, 2; after the third, canRetry is false. The message then becomes
// serviceUnavailable and the recording and wavPath are gone.
TEST_F(RecordingFormStateTest, ThreeFailedRetriesEndInServiceUnavailableAndDeleteTheFiles)
{
    const auto fail = throws<TranscriptionException>(500);
    pipeline.outcomes = {{std::nullopt, fail}, {std::nullopt, fail}, {std::nullopt, fail}, {std::nullopt, fail}};
    const QString path = recordAndStop();
    QList<int> retriesLeft;
    while (form->canRetry()) {
        retriesLeft.append(RecordingFormState::maxRetries - form->retryCount());
        EXPECT_TRUE(QFileInfo::exists(path));
        runTask(form->retryTranscription());
    }
    settle();
    EXPECT_EQ(retriesLeft, (QList<int>{3, 2, 1}));
    EXPECT_EQ(pipeline.runs.size(), 4);
    EXPECT_EQ(form->errorMessage(), t.recording.serviceUnavailable());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(form->wavPath().has_value());
}

TEST_F(RecordingFormStateTest, ARetryThatSucceedsPastesAndDeletesBothFiles)
{
    // A socket failure keeps the file for a Retry; the Retry's scripted text then succeeds.
    pipeline.outcomes = {{std::nullopt, throws<platform::HttpException>(platform::HttpException::Kind::Socket, QStringLiteral("down"))},
                         {QStringLiteral("second time")}};
    const QString path = recordAndStop();
    runTask(form->retryTranscription());
    settle();
    EXPECT_FALSE(form->hasError());
    // Both runs were sent the same recording, and success deleted it with its 16-bit copy.
    EXPECT_EQ(pipeline.runs, (QStringList{path, path}));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(transcription_service::pcm16PathFor(path)));
    EXPECT_EQ(AppState::lastTranscription, QStringLiteral("second time"));
}

TEST_F(RecordingFormStateTest, CloseBehaviourDecidesWhetherTheWindowStaysWithTheText)
{
    struct Case
    {
        std::optional<QString> stored;
        bool editableFocused;
        bool hidden;
    };
    // With no stored value the window hides only when an editable element is focused. alwaysClose
    // hides and alwaysOpen stays. An unknown value such as sometimes behaves like no value. A
    // hidden window also keeps no transcription in the form.
    const Case cases[] = {
        {std::nullopt, true, true},
        {std::nullopt, false, false},
        {QStringLiteral("alwaysClose"), false, true},
        {QStringLiteral("alwaysOpen"), true, false},
        {QStringLiteral("sometimes"), true, true},
    };
    for (const Case &c : cases) {
        // The preference is never cleared between cases, so the two cases without a value must run
        // before the first write.
        if (c.stored)
            setCloseBehavior(*c.stored);
        host.answers[QStringLiteral("isEditableElementFocused")] = c.editableFocused;
        window.showWithoutFocus();
        recordAndStop();
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("absent")).toStdString());
        EXPECT_EQ(window.isVisible(), !c.hidden);
        EXPECT_EQ(form->transcription().has_value(), !c.hidden);
    }
}

TEST_F(RecordingFormStateTest, AnEmptyTextIsShownButNotKeptAsTheLastTranscription)
{
    AppState::lastTranscription = QStringLiteral("before");
    setCloseBehavior(QStringLiteral("alwaysOpen"));
    // An empty string, not a missing text: the form shows it, but lastTranscription keeps its
    // earlier value.
    pipeline.outcomes = {{QString()}};
    recordAndStop();
    EXPECT_EQ(form->transcription(), QString());
    EXPECT_EQ(AppState::lastTranscription, QStringLiteral("before"));
}

TEST_F(RecordingFormStateTest, AFailedPasteKeepsTheWindowWithTheTextAndSaysSo)
{
    setCloseBehavior(QStringLiteral("alwaysClose"));
    // Text with no failure and a failed paste: even with alwaysClose the window stays, and one
    // notice says the text was copied.
    pipeline.outcomes = {{QStringLiteral("on the clipboard"), {}, false}};
    QSignalSpy notices(form.get(), &RecordingFormState::notice);
    recordAndStop();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(form->transcription(), QStringLiteral("on the clipboard"));
    ASSERT_EQ(notices.size(), 1);
    // Argument 0 of the notice signal carries its text and argument 2 carries its outcome.
    EXPECT_EQ(notices.first().first().toString(), t.recording.textCopied());
    EXPECT_EQ(notices.first().at(2).value<RecordingFormState::NoticeOutcome>(),
              RecordingFormState::NoticeOutcome::success);
}

// The local model cannot load: the error goes
// to the clipboard as the notice says, with no empty trace section after it,
// and the notice is a failure's.
TEST_F(RecordingFormStateTest, ALocalModelFailureIsCopiedWholeAndShownAsAFailure)
{
    Mode local = ModeStorage::defaultMode();
    local.id = QStringLiteral("local");
    local.name = QStringLiteral("Local");
    local.transcriptionMode = QStringLiteral("local");
    local.localModel = QStringLiteral("standard");
    // Saving the mode, refreshing the list and switching make the local mode current before start.
    runTask(ModeStorage::saveMode(local));
    runTask(RecordingFormState::refreshModes());
    runTask(form->switchMode(local));
    QSignalSpy notices(form.get(), &RecordingFormState::notice);
    runTask(form->start());
    // The local failure surfaces asynchronously, so events are pumped up to 50 times until the
    // notice arrives.
    for (int turn = 0; turn < 50 && notices.isEmpty(); ++turn)
        settle();
    ASSERT_EQ(notices.size(), 1);
    const QString copied = QGuiApplication::clipboard()->text();
    ASSERT_TRUE(copied.startsWith(QStringLiteral("Error: Exception: "))) << copied.toStdString();
    EXPECT_FALSE(copied.contains(QStringLiteral("Stack trace"))) << copied.toStdString();
    // mid(7) drops the seven characters of "Error: ", so the notice quotes the error from
    // "Exception: " on.
    EXPECT_EQ(notices.first().first().toString(), t.recording.localModelError(copied.mid(7)));
    EXPECT_EQ(notices.first().at(2).value<RecordingFormState::NoticeOutcome>(),
              RecordingFormState::NoticeOutcome::failure);
}

TEST_F(RecordingFormStateTest, StopsAtTheAccountsLimitAndOnlyOnceWhenStopsMeet)
{
    // Two minutes of account limit give a 120 s maximum; the clock moves one second at a time so
    // the recording is still on at 119 s.
    ApiService::maxRecordingMinutes = 2;
    RecordingFormState::refreshMaxRecordingDuration();
    EXPECT_EQ(form->maxDuration(), 120s);
    runTask(form->startRecording());
    advance(119s, 1s);
    EXPECT_TRUE(form->isRecording());
    EXPECT_EQ(form->elapsed(), 119s);
    // The time limit, the Stop button and the hotkey all land together.
    clock.advance(1s);
    // Both stop tasks are created before any event is processed, so the time limit's stop and
    // these two overlap; only one transcription may follow.
    auto button = form->stopAndTranscribe();
    auto hotkey = form->stopAndTranscribe();
    settle();
    runTask(std::move(button));
    runTask(std::move(hotkey));
    settle();
    EXPECT_FALSE(form->isRecording());
    EXPECT_EQ(pipeline.runs.size(), 1);
}

TEST_F(RecordingFormStateTest, WithoutAnAccountLimitTheMaximumIsFiveMinutes)
{
    // maxRecordingMinutes is reset in TearDown, so with no account limit the default of 300 s
    // applies.
    RecordingFormState::refreshMaxRecordingDuration();
    EXPECT_EQ(form->maxDuration(), 300s);
}

TEST_F(RecordingFormStateTest, ASecondStartDuringThePermissionCheckStartsNothing)
{
    // Both starts are created before either finishes the permission check; only one capture start
    // may follow.
    auto first = form->startRecording();
    auto second = form->startRecording();
    runTask(std::move(first));
    runTask(std::move(second));
    settle();
    EXPECT_EQ(capture.starts.size(), 1);
    EXPECT_TRUE(form->isRecording());
}

TEST_F(RecordingFormStateTest, AccessibilityRefusedRecordsOnlyWhenTheUserSaidDontShowAgain)
{
    // The host reports no accessibility permission and refuses the request, so the start stops
    // without recording or showing an error.
    host.answers[QStringLiteral("hasAccessibilityPermissions")] = false;
    host.answers[QStringLiteral("requestAccessibilityPermissions")] = false;
    runTask(form->startRecording());
    EXPECT_FALSE(form->isRecording());
    EXPECT_TRUE(capture.starts.isEmpty());
    EXPECT_FALSE(form->hasError());

    // With the don't-show-again preference set, the same refusal no longer blocks the recording.
    runTask(prefs.store().setBool(prefkeys::accessibilityPermissionDialogDontShow.key(), true));
    runTask(form->startRecording());
    EXPECT_TRUE(form->isRecording());
}

TEST_F(RecordingFormStateTest, EscHidesWhenIdleAndCancelsARecordingDeletingItsFile)
{
    // Esc while idle hides the window.
    form->escAction();
    EXPECT_FALSE(window.isVisible());

    window.showWithoutFocus();
    runTask(form->startRecording());
    const QString path = *RecordingService::instance().currentPath();
    // Esc while recording cancels: the window stays, the file is deleted and nothing is
    // transcribed.
    form->escAction();
    settle();
    EXPECT_FALSE(form->isRecording());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(pipeline.runs.isEmpty());
}

TEST_F(RecordingFormStateTest, EscWhileTheMicrophoneOpensClosesTheWindowAndRecordsNothing)
{
    // The sound server takes its time to let the recording begin.
    capture.holdStarts = true;
    // holdStarts keeps the capture start pending, so the start is run detached and Esc arrives
    // while the microphone is still opening.
    platform::startDetached(form->startRecording(), QStringLiteral("Recording start"));
    settle();
    ASSERT_EQ(capture.starts.size(), 1);
    const QString path = capture.starts.last().path;
    form->escAction();
    EXPECT_FALSE(window.isVisible());
    // Once released, the start finds the window closed and must stop the capture and delete its
    // file.
    capture.releaseStarts();
    settle();
    EXPECT_FALSE(form->isRecording());
    EXPECT_FALSE(form->isBusy());
    EXPECT_FALSE(capture.isRunning()) << "the microphone stays open behind a closed window";
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(form->hasError());

    // Shown again by a press before the microphone opened: that start goes on.
    capture.holdStarts = true;
    window.showWithoutFocus();
    platform::startDetached(form->startRecording(), QStringLiteral("Recording start"));
    settle();
    form->escAction();
    window.showWithoutFocus();
    // This second press arrives while the detached start is still held; it records no extra
    // capture start, so the count of 2 is the first half's start plus the detached one.
    runTask(form->startRecording());
    capture.releaseStarts();
    settle();
    EXPECT_TRUE(form->isRecording());
    EXPECT_EQ(capture.starts.size(), 2);
}

TEST_F(RecordingFormStateTest, AnEscPressFromTheHostReachesTheActionWhileListening)
{
    // The first frame starts Esc listening through the host's hotkey channel.
    form->onFirstFrame();
    settle();
    EXPECT_TRUE(form->isEscListenerActive());
    EXPECT_TRUE(host.methods(fakes::FakeHostChannels::hotkeyChannel).contains(QStringLiteral("startEscListening")));
    // The host's onEscPress reaches escAction, which hides the idle window; the hide event then
    // stops the listening.
    host.press(QStringLiteral("onEscPress"));
    settle();
    EXPECT_FALSE(window.isVisible());
    form->onWindowEvent(QStringLiteral("hide"));
    settle();
    EXPECT_FALSE(form->isEscListenerActive());
    EXPECT_TRUE(host.methods(fakes::FakeHostChannels::hotkeyChannel).contains(QStringLiteral("stopEscListening")));
}

// Opening the settings shows the window with the panel still in it: the panel
// asks for Esc and goes before the host has answered. Its stop must still
// reach the host, or Esc stays taken from every other program.
TEST_F(RecordingFormStateTest, APanelGoneBeforeTheHostAnsweredItsEscStartStillReleasesEsc)
{
    // Calls are cleared so the list below holds only this test's requests.
    host.calls.clear();
    form->startEscListener();
    // The form is destroyed before settle lets the host's answer arrive, yet the stop request must
    // still follow the start.
    form.reset();
    settle();
    EXPECT_EQ(host.methods(fakes::FakeHostChannels::hotkeyChannel),
              (QStringList{QStringLiteral("startEscListening"), QStringLiteral("stopEscListening")}));
    EXPECT_FALSE(MacOSHotkeyListener::instance().isEscListening());
}

// Escape held by another program: the host refuses it, so the panel is not
// listening and asks again at its next show.
TEST_F(RecordingFormStateTest, EscapeRefusedByTheHostIsAskedForAgainAtTheNextShow)
{
    // The host refuses the first request; a later focus event asks again, which gives two start
    // requests and no stop.
    host.answers[QStringLiteral("startEscListening")] = false;
    host.calls.clear();
    form->onWindowEvent(QStringLiteral("show"));
    settle();
    EXPECT_FALSE(form->isEscListenerActive());
    host.answers[QStringLiteral("startEscListening")] = true;
    form->onWindowEvent(QStringLiteral("focus"));
    settle();
    EXPECT_TRUE(form->isEscListenerActive());
    EXPECT_EQ(host.methods(fakes::FakeHostChannels::hotkeyChannel),
              (QStringList{QStringLiteral("startEscListening"), QStringLiteral("startEscListening")}));
}

// The panel goes while its transcription runs (the settings opened from the
// tray, a sign-out): the text is pasted all the same, and the files go by the
// outcome, so the next start offers nothing that was already sent.
TEST_F(RecordingFormStateTest, APanelGoneDuringItsTranscriptionStillDeletesWhatTheOutcomeDeletes)
{
    struct Case
    {
        const char *name;
        ScriptedPipeline::Outcome outcome;
        bool recordingStays;
    };
    const Case cases[] = {
        {"success", {QStringLiteral("sent once")}, false},
        {"no voice", {std::nullopt, throws<NoVoiceDetectedException>()}, false},
        // Not transcribed: the recording stays to be offered again.
        {"network", {std::nullopt, throws<platform::HttpException>(platform::HttpException::Kind::Socket, QStringLiteral("down"))},
         true},
    };
    // Each run now waits one second on the fake clock, leaving room to destroy the form between
    // stop and result.
    pipeline.pauseOn = &clock;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppState::lastTranscription.reset();
        // The previous case destroyed the form, so a new one is built and initialised.
        if (!form) {
            form = std::make_unique<RecordingFormState>(&window);
            form->initialize();
            settle();
        }
        pipeline.outcomes = {c.outcome};
        runTask(form->startRecording());
        const QString path = *RecordingService::instance().currentPath();
        auto stopping = form->stopAndTranscribe();
        settle();
        // The 16-bit copy exists only once the run has begun, so the form is destroyed after the
        // transcription started.
        ASSERT_TRUE(QFileInfo::exists(transcription_service::pcm16PathFor(path)));
        form.reset();
        advance(1s);
        // The stop task outlives the form and still yields the scripted text, or no text for a
        // failure.
        EXPECT_EQ(runTask(std::move(stopping)), c.outcome.text);
        settle();
        EXPECT_EQ(AppState::lastTranscription, c.outcome.text);
        EXPECT_EQ(QFileInfo::exists(path), c.recordingStays);
        EXPECT_FALSE(QFileInfo::exists(transcription_service::pcm16PathFor(path)) && !c.recordingStays);
        // Files are removed by hand because the network case keeps its recording, which would
        // otherwise remain for the next case.
        QFile::remove(path);
        QFile::remove(transcription_service::pcm16PathFor(path));
    }
}

// The recorder's own steps, with the panel gone in the middle of each: what
// the microphone recorded is stopped and deleted, and a recording kept for a
// Retry is left alone.
TEST_F(RecordingFormStateTest, APanelGoneWhileTheRecorderWorksLeavesNoMicrophoneOpenAndNoFileBehind)
{
    // Gone while the microphone opens.
    capture.beforeStart = [this] { form.reset(); };
    // beforeStart destroys the form inside the capture's start, so this task must finish without
    // it and close what it opened.
    auto starting = form->start();
    runTask(std::move(starting));
    settle();
    ASSERT_EQ(capture.starts.size(), 1);
    EXPECT_FALSE(capture.isRunning());
    EXPECT_FALSE(RecordingService::instance().isRecording());
    EXPECT_FALSE(QFileInfo::exists(capture.starts.last().path));

    // Gone while a cancel closes it.
    form = std::make_unique<RecordingFormState>(&window);
    form->initialize();
    settle();
    runTask(form->startRecording());
    const QString cancelled = *RecordingService::instance().currentPath();
    // beforeStop destroys the form while the cancel is stopping the capture.
    capture.beforeStop = [this] { form.reset(); };
    auto cancelling = form->cancelRecording();
    runTask(std::move(cancelling));
    settle();
    EXPECT_FALSE(capture.isRunning());
    EXPECT_FALSE(QFileInfo::exists(cancelled));

    // Gone while the permission is asked, with a recording kept for a Retry.
    form = std::make_unique<RecordingFormState>(&window);
    form->initialize();
    settle();
    pipeline.outcomes = {{std::nullopt, throws<TranscriptionException>(500)}};
    const QString kept = recordAndStop();
    ASSERT_TRUE(form->canRetry());
    // A failed run leaves a recording for a Retry; the form is destroyed while the new start is
    // checking permissions.
    auto asking = form->startRecording();
    form.reset();
    runTask(std::move(asking));
    settle();
    // The kept recording is not deleted, and no capture is running.
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_FALSE(capture.isRunning());
}

TEST_F(RecordingFormStateTest, TeardownDuringARecordingStopsTheMicrophoneRestoresTheVolumeAndDeletesTheFile)
{
    runTask(form->startRecording());
    const QString path = *RecordingService::instance().currentPath();
    form.reset();
    settle();
    // waitUntilIdle lets pending volume commands finish before the volume is read.
    runTask(VolumeController::instance().waitUntilIdle());
    EXPECT_FALSE(capture.isRunning());
    EXPECT_FALSE(RecordingService::instance().isRecording());
    // SetUp set the volume to 40; the recording's teardown must put it back.
    EXPECT_EQ(volumeCommand->volume, 40);
    EXPECT_FALSE(QFileInfo::exists(path));
    // Destroying the form also clears the static instance.
    EXPECT_EQ(RecordingFormState::instance(), nullptr);
}

TEST_F(RecordingFormStateTest, ANewStartClearsTheErrorAndTheText)
{
    pipeline.outcomes = {{std::nullopt, throws<TranscriptionException>(500)}};
    recordAndStop();
    ASSERT_TRUE(form->hasError());
    // A new start clears the error, the Retry, the retry count and the text.
    runTask(form->startRecording());
    EXPECT_FALSE(form->hasError());
    EXPECT_FALSE(form->canRetry());
    EXPECT_EQ(form->retryCount(), 0);
    EXPECT_FALSE(form->transcription().has_value());
}

TEST_F(RecordingFormStateTest, ModesFollowTheStoreAndASwitchMakesTheModeActive)
{
    Mode second = ModeStorage::defaultMode();
    second.id = QStringLiteral("second");
    second.name = QStringLiteral("Second");
    runTask(ModeStorage::saveMode(second));
    runTask(RecordingFormState::refreshModes());
    // The store holds its default mode plus the saved one, and the first is current until a
    // switch.
    ASSERT_EQ(form->modes().size(), 2);
    EXPECT_EQ(form->currentMode()->id, form->modes().first().id);

    runTask(form->switchMode(second));
    EXPECT_EQ(form->currentMode()->id, QStringLiteral("second"));
    // The switch also stores the active mode id read by ActiveModeManager.
    EXPECT_EQ(runTask(ActiveModeManager::getActiveModeId()), QStringLiteral("second"));
    // The tray's mode menu follows.
    EXPECT_FALSE(tray->menusSet == 0);
}

TEST_F(RecordingFormStateTest, AStartThatCannotRecordSaysWhyInTheWindow)
{
    struct Case
    {
        const char *name;
        std::exception_ptr failure;
        std::optional<QString> message;
    };
    // Each start failure maps to a message: no input device to microphoneUnavailable, a file error
    // to recordingNotSaved, a silent sound server to soundServerSilent. Any other exception shows
    // no error at all.
    const Case cases[] = {
        {"no microphone", std::make_exception_ptr(InputDeviceException(QStringLiteral("No input device available"))),
         t.recording.microphoneUnavailable()},
        {"folder read-only", std::make_exception_ptr(RecordingFileException(QStringLiteral("Read-only file system"))),
         t.recording.recordingNotSaved()},
        {"no sound server answers",
         std::make_exception_ptr(SoundServerException(QStringLiteral("The sound server did not answer within 5 s"))),
         t.recording.soundServerSilent()},
        {"anything else", std::make_exception_ptr(Exception(QStringLiteral("device busy"))), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        capture.startException = c.failure;
        runTask(form->startRecording());
        EXPECT_FALSE(form->isRecording());
        EXPECT_EQ(form->hasError(), c.message.has_value());
        EXPECT_EQ(form->errorMessage(), c.message);
        // Nothing was recorded, so no failed start offers a Retry.
        EXPECT_FALSE(form->canRetry());
        EXPECT_TRUE(window.isVisible());
        capture.startException = nullptr;
        // The next start that works clears the message.
        runTask(form->startRecording());
        EXPECT_TRUE(form->isRecording());
        EXPECT_FALSE(form->hasError());
        // The cancel leaves the form idle for the next case.
        runTask(form->cancelRecording());
    }
}

TEST_F(RecordingFormStateTest, ARecordingThatEndsByItselfIsTranscribedAndSaysWhy)
{
    struct Case
    {
        const char *name;
        AudioCapture::Interruption why;
        QString message;
        bool speechLeft;
    };
    // A lost device reads microphoneLost and a failed write reads recordingNotSaved. With speech
    // the message comes as a notice beside the text; without a word it is an error with no Retry.
    const Case cases[] = {
        {"microphone lost", AudioCapture::Interruption::deviceLost, t.recording.microphoneLost(), true},
        {"disk full", AudioCapture::Interruption::writeFailed, t.recording.recordingNotSaved(), true},
        {"microphone lost before a word", AudioCapture::Interruption::deviceLost, t.recording.microphoneLost(), false},
        {"disk full before a word", AudioCapture::Interruption::writeFailed, t.recording.recordingNotSaved(), false},
    };
    // alwaysClose would hide the window after a normal stop; here the window must stay to say why.
    setCloseBehavior(QStringLiteral("alwaysClose"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pipeline.outcomes = {c.speechLeft ? ScriptedPipeline::Outcome{QStringLiteral("what was said")}
                                          : ScriptedPipeline::Outcome{std::nullopt, throws<NoVoiceDetectedException>()}};
        QSignalSpy notices(form.get(), &RecordingFormState::notice);
        runTask(form->startRecording());
        const QString path = *RecordingService::instance().currentPath();
        // Two seconds are recorded in 500 ms steps before the interruption.
        advance(2s, 500ms);
        capture.interrupt(c.why);
        settle();
        EXPECT_FALSE(form->isRecording());
        EXPECT_FALSE(form->isTranscribing());
        EXPECT_EQ(pipeline.runs.last(), path) << "what was recorded is transcribed";
        // The window stays to say why, whatever the close behaviour.
        EXPECT_TRUE(window.isVisible());
        if (c.speechLeft) {
            EXPECT_FALSE(form->hasError());
            EXPECT_EQ(form->transcription(), QStringLiteral("what was said"));
            ASSERT_EQ(notices.size(), 1);
            EXPECT_EQ(notices.first().first().toString(), c.message);
        } else {
            EXPECT_TRUE(form->hasError());
            EXPECT_EQ(form->errorMessage(), c.message);
            EXPECT_FALSE(form->canRetry());
        }
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

TEST_F(RecordingFormStateTest, ALeftoverRecordingIsOfferedWithRetryAndGoesWithCloseOrANewStart)
{
    QTemporaryDir dir;
    // Creates an empty file in the temporary folder and returns its path.
    const auto leftover = [&](const QString &name) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    };

    const QString retried = leftover(QStringLiteral("recording_1.wav"));
    // An offered leftover shows leftoverRecording as an error and offers a Retry.
    form->offerLeftoverRecording(retried);
    EXPECT_TRUE(form->hasError());
    EXPECT_EQ(form->errorMessage(), t.recording.leftoverRecording());
    EXPECT_TRUE(form->canRetry());
    // The Retry transcribes the leftover's own path, and success deletes it.
    runTask(form->retryTranscription());
    settle();
    EXPECT_EQ(pipeline.runs, QStringList{retried});
    EXPECT_FALSE(form->hasError());
    EXPECT_FALSE(QFileInfo::exists(retried));

    const QString closed = leftover(QStringLiteral("recording_2.wav"));
    form->offerLeftoverRecording(closed);
    // Esc closes the window and deletes the offered recording.
    form->escAction();
    settle();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(form->hasError());
    EXPECT_FALSE(QFileInfo::exists(closed));

    window.showWithoutFocus();
    const QString declined = leftover(QStringLiteral("recording_3.wav"));
    form->offerLeftoverRecording(declined);
    // A new start drops the offer and deletes the leftover without transcribing it, so runs stays
    // at 1.
    runTask(form->startRecording());
    settle();
    EXPECT_TRUE(form->isRecording());
    EXPECT_FALSE(form->offersLeftoverRecording());
    EXPECT_FALSE(QFileInfo::exists(declined));
    EXPECT_EQ(pipeline.runs.size(), 1);
}
