/*
 * Tests the local-model download dialog at two levels. DownloadProgressDialogState is tested
 * alone, driven by a fake clock and by direct calls. The DownloadProgressDialog widget is opened
 * against a fake HTTP server that serves model files under the repository path. The fixture starts
 * the dialog's show coroutine detached, keeps its bool answer in result, and finds the dialog as a
 * child of parent; tests then pump the event loop until the state or the result changes. Tests
 * that switch the interface language set it back to English afterwards, so later tests compare
 * English texts.
 */
#include "app/i18n/current_translations.h"
#include "app/i18n/interface_language.h"
#include "app/transcription/local/download_dialog.h"
#include "app/transcription/local/download_dialog_state.h"
#include "app/transcription/local/local_models.h"
#include "app/transcription/local/local_transcription_service.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_http_server.h"
#include "platform/detached.h"
#include "platform/folders.h"
#include "support/coro.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Path on the fake server under which model files are requested; the file name is appended, as
// ggml-small.bin for "standard" and ggml-small.en.bin for "standard-en".
const QString repository = "/ggerganov/whisper.cpp/resolve/main/";

// Lets a test see when the dialog finished and with which answer: result stays empty until the
// awaited task returns.
QCoro::Task<> storeResult(QCoro::Task<bool> task, std::optional<bool> *result)
{
    *result = co_await task;
}

// Has no time limit of its own: it sleeps until events arrive and checks again, returning only
// once the condition holds.
void waitFor(const std::function<bool()> &condition)
{
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Hidden buttons with the same text are skipped, so this finds only what the dialog currently
// offers; null means no such button is shown.
QPushButton *visibleButton(QWidget *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == text && button->isVisible())
            return button;
    return nullptr;
}

class DownloadDialogTest : public ::testing::Test
{
protected:
    // Each test starts with no model files, so a model counts as present only when the test writes
    // it.
    void SetUp() override { QDir(modelsFolder(platform::folders::applicationSupport())).removeRecursively(); }

    // The key must name a known local model, since the lookup result is dereferenced unchecked.
    static QString path(const QString &key)
    {
        return modelFilePath(platform::folders::applicationSupport(), *findLocalModel(key));
    }

    // Opens the dialog as the settings do; the dialog is then a child of `parent`.
    void open(const QString &key)
    {
        // The coroutine is not awaited here; the dialog must already be a child of parent when
        // startDetached returns, which the assertion below checks.
        platform::startDetached(storeResult(DownloadProgressDialog::show(&parent, service, *findLocalModel(key), key, clock),
                                            &result),
                                QStringLiteral("test: "));
        dialog = parent.findChild<DownloadProgressDialog *>();
        ASSERT_NE(dialog, nullptr);
    }

    fakes::FakeHttpServer server;
    // Downloads go to the fake server's base URL, so every request the service makes shows up in
    // server.requests().
    LocalTranscriptionService service{nullptr, server.baseUrl()};
    // Drives both the remaining-time estimate and the delay before a completed dialog closes.
    fakes::FakeClock clock;
    QWidget parent;
    DownloadProgressDialog *dialog = nullptr;
    std::optional<bool> result;
};

TEST(DownloadDialogState, RemainingTimeIsEstimatedAfterFiveSecondsAndAtMostEveryThree)
{
    LocalTranscriptionService service;
    fakes::FakeClock clock;
    DownloadProgressDialogState state(service, clock);
    EXPECT_EQ(state.statusText(), "Starting download...");

    // Time since the previous step, reported fraction, then the expected lines.
    const struct
    {
        std::chrono::milliseconds after;
        double fraction;
        const char *status;
        const char *remaining;
    } steps[] = {
        {0ms, 0, "Downloading... 0.0%", ""},  // no start time yet
        {10s, 0.01, "Downloading... 1.0%", ""},
        {4s, 0.1, "Downloading... 10.0%", ""},
        {2s, 0.25, "Downloading... 25.0%", "~18s remaining"},
        {1s, 0.3, "Downloading... 30.0%", "~18s remaining"},
        {3500ms, 0.5, "Downloading... 50.0%", "~10s remaining"},  // 10.5 s in: 21 s in all
        // Under a second left: the last estimate stays and is not renewed.
        {3500ms, 0.999, "Downloading... 99.9%", "~10s remaining"},
    };
    // The estimate's clock starts at the 1% report. Six seconds later, at 25%, the total is 6 /
    // 0.25 = 24 s, leaving 18 s. The 30% report comes only 1 s after that estimate, so it is kept.
    // At 10.5 s and 50%, the new estimate is 21 − 10.5 s, shown as ~10s.
    for (const auto &step : steps) {
        clock.advance(step.after);
        state.reportProgress(step.fraction);
        EXPECT_EQ(state.statusText(), step.status);
        EXPECT_EQ(state.remainingTimeText(), step.remaining) << step.fraction;
    }
    // While a download runs, the only button offered is cancel.
    EXPECT_EQ(state.buttons(), DownloadProgressDialogState::Buttons::cancel);
}

TEST(DownloadDialogState, RemainingTimeFormatInTheInterfaceLanguage)
{
    const struct
    {
        const char *language;
        qint64 milliseconds;
        const char *text;
    } cases[] = {{"en", 3725'000, "1h 2m"},        {"en", 3600'000, "1h 0m"}, {"en", 125'000, "2m 5s"},
                 {"en", 60'000, "1m 0s"},          {"en", 59'999, "59s"},     {"en", 1'000, "1s"},
                 {"de", 3725'000, "1 Std. 2 Min."}, {"de", 125'000, "2 Min. 5 Sek."}, {"ru", 59'999, "59 с"}};
    // Hours show minutes, minutes show seconds, and under a minute only seconds remain; 59 999 ms
    // shows as 59s, so partial seconds are dropped.
    for (const auto &c : cases) {
        runTask(locale::setLanguage(QString::fromLatin1(c.language)));
        EXPECT_EQ(formatRemainingTime(c.milliseconds), QString::fromUtf8(c.text)) << c.language << " " << c.milliseconds;
    }
    runTask(locale::setLanguage(QStringLiteral("en")));
}

TEST(DownloadDialogState, ClosesOnceAndCancelWithoutADownloadKeepsItOpen)
{
    LocalTranscriptionService service;
    fakes::FakeClock clock;
    DownloadProgressDialogState state(service, clock);
    QSignalSpy closes(&state, &DownloadProgressDialogState::closeRequested);

    // With no download running there is nothing to stop, so cancel neither closes the dialog nor
    // emits closeRequested.
    state.cancel();
    EXPECT_FALSE(state.isClosed());
    EXPECT_EQ(closes.count(), 0);

    // The second complete call does not close again: closeRequested is counted once.
    state.complete(true);
    state.complete(false);
    EXPECT_TRUE(state.isClosed());
    EXPECT_EQ(closes.count(), 1);
    EXPECT_FALSE(state.result());
}

// A hub that goes silent on an open connection: the dialog says the server did
// not answer, in the interface language, with the hint to check the connection.
TEST(DownloadDialogState, ASilentHubEndsInTheTimeLimitsErrorInTheInterfaceLanguage)
{
    QDir(modelsFolder(platform::folders::applicationSupport())).removeRecursively();
    fakes::FakeHttpServer hub;
    // The scripted response stops sending partway through the file while keeping the connection
    // open.
    hub.on("GET", repository + "ggml-small.bin", fakes::ScriptedResponse::silentAfter(QByteArray(512 * 1024, 'm'), 8192));
    // The client gets a one-second duration, so the error arrives well inside the 30 s that
    // qWaitFor allows below.
    LocalTranscriptionService service(std::make_unique<platform::DownloadClient>(nullptr, 1s), hub.baseUrl());
    fakes::FakeClock clock;
    runTask(locale::setLanguage(QStringLiteral("de")));
    DownloadProgressDialogState state(service, clock);

    platform::startDetached(state.run("standard"), QStringLiteral("test: "));
    const bool failed = QTest::qWaitFor([&] { return state.hasError(); }, 30000);
    // The language is reset before the assertion, so a failure here does not leave German texts
    // for later tests.
    runTask(locale::setLanguage(QStringLiteral("en")));
    ASSERT_TRUE(failed);
    EXPECT_EQ(state.statusText(), "Fehler: Netzwerkfehler: Der Server hat nicht rechtzeitig geantwortet");
    EXPECT_TRUE(state.showsConnectionHint());
    EXPECT_EQ(state.buttons(), DownloadProgressDialogState::Buttons::close);
    // A failed transfer must not leave its partial file behind.
    EXPECT_FALSE(QFileInfo::exists(modelFilePath(platform::folders::applicationSupport(), *findLocalModel("standard"))
                                   + ".part"));
}

TEST_F(DownloadDialogTest, PresentModelCompletesAtOnceAndClosesAfterASecond)
{
    QDir().mkpath(modelsFolder(platform::folders::applicationSupport()));
    // An empty file is enough for the model to count as present.
    QFile file(path("standard"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    open("standard");
    waitFor([&] { return dialog->state().isCompleted(); });
    EXPECT_EQ(dialog->state().statusText(), "Download completed!");
    EXPECT_EQ(dialog->state().progress(), 1.0);
    // A completed dialog offers no button; it closes by itself.
    EXPECT_EQ(visibleButton(dialog, "Cancel"), nullptr);
    EXPECT_EQ(visibleButton(dialog, "Close"), nullptr);

    // It closes exactly one second after completion: 999 ms leaves result empty, one more
    // millisecond ends it.
    clock.advance(999ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(result.has_value());
    clock.advance(1ms);
    waitFor([&] { return result.has_value(); });
    EXPECT_TRUE(*result);
    // A present model is never fetched.
    EXPECT_TRUE(server.requests().isEmpty());
}

// The red hint to check the connection only when the transfer itself failed:
// a server that answers "not found" says the file is missing. Every line of
// the dialog is shown whole, and no empty bar stands beside the error.
TEST_F(DownloadDialogTest, AnErrorShowsItsHintWholeAndOnlyCloseWhichAnswersFalse)
{
    // A connection dropped without an answer is the transfer failure that should show the
    // connection hint.
    fakes::ScriptedResponse dropped;
    dropped.dropConnection = true;
    const struct
    {
        const char *language;
        fakes::ScriptedResponse response;
        const char *status;
        bool connectionHint;
    } cases[] = {
        {"en", fakes::ScriptedResponse::text(404, "no such file"), "Error: The model file was not found on the server.",
         false},
        {"de", dropped, nullptr, true},
        {"ru", dropped, nullptr, true},
    };
    for (const auto &c : cases) {
        runTask(locale::setLanguage(QString::fromLatin1(c.language)));
        server.on("GET", repository + "ggml-small.bin", c.response);
        // Without this reset, the wait below would end at once on the previous case's answer.
        result.reset();
        open("standard");
        EXPECT_EQ(dialog->windowTitle(), t.mode.downloadingTitle("Standard"));
        waitFor([&] { return dialog->state().hasError(); });
        // The dropped cases leave status null, so only their hint is compared, not their exact
        // text.
        if (c.status)
            EXPECT_EQ(dialog->state().statusText(), c.status);
        EXPECT_EQ(dialog->state().showsConnectionHint(), c.connectionHint) << c.language;
        EXPECT_EQ(visibleButton(dialog, t.cancel()), nullptr);
        QLabel *hint = nullptr;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->text() == t.mode.checkInternetConnection())
                hint = label;
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->isVisible(), c.connectionHint) << c.language;
        // Pending layouts are run first, so the sizes checked below are the final ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (!label->isVisible())
                continue;
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
            EXPECT_TRUE(dialog->rect().contains(label->geometry())) << label->text().toStdString();
        }
        QProgressBar *bar = dialog->findChild<QProgressBar *>();
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(bar->isVisible()) << c.language;

        QPushButton *close = visibleButton(dialog, t.mode.close());
        ASSERT_NE(close, nullptr);
        close->click();
        waitFor([&] { return result.has_value(); });
        EXPECT_FALSE(*result);
        // The dialog is deleted so that the next case's findChild finds the new dialog, not this
        // one.
        delete dialog;
    }
    runTask(locale::setLanguage(QStringLiteral("en")));
}

TEST_F(DownloadDialogTest, CancelClosesWithFalseOnceTheDownloadReportsItAndLeavesNoFile)
{
    // 256 KiB in 4 KiB chunks 20 ms apart is 64 chunks over about 1.3 s, so the cancel click lands
    // mid-transfer.
    fakes::ScriptedResponse slow = fakes::ScriptedResponse::text(200, QByteArray(256 * 1024, 'm'));
    slow.chunkSize = 4 * 1024;
    slow.chunkDelay = 20ms;
    server.on("GET", repository + "ggml-small.en.bin", slow);
    open("standard-en");
    waitFor([&] { return dialog->state().progress() > 0; });
    EXPECT_TRUE(dialog->state().statusText().startsWith("Downloading... "));

    QPushButton *cancel = visibleButton(dialog, "Cancel");
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    // The click alone does not finish the dialog; it answers only once the download reports that
    // it stopped.
    EXPECT_FALSE(result.has_value());
    waitFor([&] { return result.has_value(); });
    EXPECT_FALSE(*result);
    EXPECT_FALSE(QFileInfo::exists(path("standard-en")));
    EXPECT_FALSE(QFileInfo::exists(path("standard-en") + ".part"));
}

}
