/*
 * Tests LocalTranscriptionService against a fake HTTP server. The areas covered are paths and
 * presence, deleting, downloads with progress, failures reported in the interface language, an
 * inactivity limit, and cancelling by the service, by a token or by destroying the service. SetUp
 * empties the models folder and makes a fresh service pointed at the server. download() runs
 * downloadModel to its end and stores what each callback reported in the fixture's lists. Most
 * tests then check the model file, its ".part" file and isDownloading.
 */
#include "app/i18n/interface_language.h"
#include "support/wait_until.h"
#include "app/transcription/local/local_models.h"
#include "app/transcription/local/local_transcription_service.h"
#include "fakes/fake_http_server.h"
#include "local_engine_fixture.h"
#include "platform/folders.h"
#include "support/coro.h"

#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace localenginetest;
using namespace std::chrono_literals;

namespace {

// The path the service puts between the server's base URL and a model's remote file name.
const QString repository = "/ggerganov/whisper.cpp/resolve/main/";

class LocalTranscriptionServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears files left by earlier tests, which would otherwise count as downloaded models and
        // skip requests.
        QDir(modelsFolder(platform::folders::applicationSupport())).removeRecursively();
        service = std::make_unique<LocalTranscriptionService>(nullptr, server.baseUrl());
    }

    static QString path(const QString &key) { return modelFilePath(platform::folders::applicationSupport(), *findLocalModel(key)); }

    // Runs a download and records what the callbacks said.
    void download(const QString &key)
    {
        // The three callbacks report a cancel, a failure with its text and whether the transfer
        // itself failed, and each progress fraction.
        runTask(service->downloadModel(
            key, [this] { ++cancelled; },
            [this](QString text, bool transferFailed) {
                errors << text;
                transferFailures << transferFailed;
            },
            [this](double fraction) { progress << fraction; }));
    }

    fakes::FakeHttpServer server;
    std::unique_ptr<LocalTranscriptionService> service;
    int cancelled = 0;
    // errors and transferFailures grow together, one pair per reported failure.
    QStringList errors;
    QList<bool> transferFailures;
    QList<double> progress;
};

TEST_F(LocalTranscriptionServiceTest, PathsAndPresence)
{
    EXPECT_EQ(runTask(LocalTranscriptionService::getModelsDirectoryPath()),
              platform::folders::applicationSupport() + "/models");
    EXPECT_EQ(runTask(LocalTranscriptionService::getModelPath("standard")),
              platform::folders::applicationSupport() + "/models/standard.bin");
    // An unknown key makes getModelPath throw, while isModelDownloaded just answers false.
    EXPECT_THROW(runTask(LocalTranscriptionService::getModelPath("huge")), Exception);
    EXPECT_FALSE(runTask(LocalTranscriptionService::isModelDownloaded("huge")));

    // Presence ignores the size.
    writeSparseFile(path("standard"), 3);
    // checkAllModels gives (key, present) pairs in table order; the 3-byte file counts as present.
    const auto all = runTask(LocalTranscriptionService::checkAllModels());
    ASSERT_EQ(all.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(all[i].first, availableModels()[i].modelKey);
        EXPECT_EQ(all[i].second, all[i].first == "standard");
    }
}

TEST_F(LocalTranscriptionServiceTest, DeleteRemovesTheFileAndToleratesNone)
{
    writeSparseFile(path("pro"), 100);
    runTask(LocalTranscriptionService::deleteModel("pro"));
    EXPECT_FALSE(QFileInfo::exists(path("pro")));
    // Deleting a model that is not there succeeds.
    EXPECT_NO_THROW(runTask(LocalTranscriptionService::deleteModel("pro")));
    try {
        runTask(LocalTranscriptionService::deleteModel("huge"));
        FAIL();
    } catch (const Exception &error) {
        // The message wraps the inner exception's own text after "Failed to delete model: ".
        EXPECT_EQ(error.message(), "Failed to delete model: Exception: Unknown model: huge");
    }
}

TEST_F(LocalTranscriptionServiceTest, DownloadsWithProgressIntoTheModelFile)
{
    // 64 KiB sent in 16 KiB chunks 5 ms apart, so several progress reports arrive before the end.
    const QByteArray body(64 * 1024, 'm');
    fakes::ScriptedResponse response = fakes::ScriptedResponse::text(200, body);
    response.chunkSize = 16 * 1024;
    response.chunkDelay = 5ms;
    server.on("GET", repository + "ggml-small.en.bin", response);

    download("standard-en");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
    EXPECT_EQ(cancelled, 0);
    ASSERT_FALSE(progress.isEmpty());
    // Progress never goes down and ends exactly at 1.0.
    EXPECT_EQ(progress.last(), 1.0);
    for (int i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i - 1], progress[i]);
    QFile file(path("standard-en"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body);
    // No ".part" file remains once the download has finished.
    EXPECT_FALSE(QFileInfo::exists(path("standard-en") + ".part"));
    EXPECT_FALSE(service->isDownloading());
}

TEST_F(LocalTranscriptionServiceTest, PresentOrUnknownModelsFetchNothing)
{
    // A model already present, of any size, only reports 1.0, and an unknown key only reports an
    // error. Neither sends a request.
    writeSparseFile(path("standard"), 5);
    download("standard");
    EXPECT_EQ(progress, QList<double>{1.0});
    download("huge");
    EXPECT_EQ(errors, QStringList{"Unknown model: huge"});
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(LocalTranscriptionServiceTest, NoContentLengthMeansOnlyTheFinalProgress)
{
    fakes::ScriptedResponse response;
    response.headers = {{"Transfer-Encoding", "chunked"}};
    // A chunked body with no Content-Length header, so the total size is unknown while the data
    // arrives.
    response.body = "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n";
    server.on("GET", repository + "ggml-small.bin", response);
    download("standard");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
    // No fraction while the size is unknown; only the end counts (the network
    // layer may report the end itself once it knows the size).
    ASSERT_FALSE(progress.isEmpty());
    for (double fraction : progress)
        EXPECT_EQ(fraction, 1.0);
    QFile file(path("standard"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "hello world");
}

TEST_F(LocalTranscriptionServiceTest, FailuresReportTheClientsMessageAndLeaveNoFile)
{
    // A server that answers refuses: the connection is not at fault. A missing
    // file is told as such, not as a status number.
    const struct
    {
        int status;
        const char *english;
        const char *german;
    } refusals[] = {
        {404, "The model file was not found on the server.", "Die Modelldatei wurde auf dem Server nicht gefunden."},
        {503, "Download failed with status 503", "Download fehlgeschlagen mit Status 503"},
    };
    for (const auto &refusal : refusals) {
        errors.clear();
        transferFailures.clear();
        server.on("GET", repository + "ggml-large-v3.bin", fakes::ScriptedResponse::text(refusal.status, "refused"));
        // A refusal is not a transfer failure (false) and leaves neither the model file nor a
        // ".part" file.
        download("ultra");
        EXPECT_EQ(errors, QStringList{refusal.english});
        EXPECT_EQ(transferFailures, QList<bool>{false}) << refusal.status;
        EXPECT_EQ(cancelled, 0);
        EXPECT_FALSE(QFileInfo::exists(path("ultra")));
        EXPECT_FALSE(QFileInfo::exists(path("ultra") + ".part"));

        // The refusal is told in the interface language.
        errors.clear();
        // The interface language is set back to English straight after, so later checks and tests
        // see English texts.
        runTask(locale::setLanguage(QStringLiteral("de")));
        download("ultra");
        runTask(locale::setLanguage(QStringLiteral("en")));
        EXPECT_EQ(errors, QStringList{QString::fromUtf8(refusal.german)});
    }

    errors.clear();
    transferFailures.clear();
    fakes::ScriptedResponse dropped;
    // The text of a dropped connection comes from the network layer, so only its presence is
    // checked; it counts as a transfer failure.
    dropped.dropConnection = true;
    server.on("GET", repository + "ggml-large-v3-turbo.bin", dropped);
    download("pro");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors[0].isEmpty());
    EXPECT_EQ(transferFailures, QList<bool>{true});
    EXPECT_FALSE(QFileInfo::exists(path("pro")));
}

// A link that died without a reset keeps the connection open and silent: the
// download fails once nothing came for the limit, as a download that timed out,
// and the model is free for the next try at once.
TEST_F(LocalTranscriptionServiceTest, ASilentConnectionFailsTheDownloadAndFreesTheModel)
{
    // A download client that gives up after 1 s without data.
    service = std::make_unique<LocalTranscriptionService>(std::make_unique<platform::DownloadClient>(nullptr, 1s),
                                                          server.baseUrl());
    const QByteArray body(1024 * 1024, 'm');
    // The response sends the first 64 KiB, then keeps the connection open and sends nothing more.
    server.on("GET", repository + "ggml-small.en.bin", fakes::ScriptedResponse::silentAfter(body, 64 * 1024));

    bool ended = false;
    // The wrapper sets ended once the download task finishes, so the test can wait for it with
    // qWaitFor.
    auto running = [](QCoro::Task<> download, bool *ended) -> QCoro::Task<> {
        co_await download;
        *ended = true;
    }(service->downloadModel(
          "standard-en", [this] { ++cancelled; },
          [this](QString text, bool transferFailed) {
              errors << text;
              transferFailures << transferFailed;
          },
          [this](double fraction) { progress << fraction; }),
      &ended);
    const bool endedAlone = QTest::qWaitFor([&] { return ended; }, 30000);
    // One still hanging ends here, while what it reports to lives.
    service->cancelDownload();
    // The assertion comes after the cancel, so a failed wait cannot leave the download running.
    ASSERT_TRUE(endedAlone);
    // A timeout is reported as a transfer failure with this text, and no cancel is reported.
    EXPECT_EQ(errors, QStringList{"Network error: The server did not answer in time"});
    EXPECT_EQ(transferFailures, QList<bool>{true});
    EXPECT_EQ(cancelled, 0);
    ASSERT_FALSE(progress.isEmpty());
    // Progress stopped short of 1.0 because only part of the body arrived.
    EXPECT_LT(progress.last(), 1.0);
    EXPECT_FALSE(QFileInfo::exists(path("standard-en")));
    EXPECT_FALSE(QFileInfo::exists(path("standard-en") + ".part"));
    EXPECT_FALSE(service->isDownloading());

    // A normal response right after works, so the timed-out download freed the model. errors still
    // holds only the earlier timeout.
    server.on("GET", repository + "ggml-small.en.bin", fakes::ScriptedResponse::text(200, body));
    download("standard-en");
    EXPECT_EQ(errors.size(), 1) << errors.join(", ").toStdString();
    EXPECT_EQ(QFileInfo(path("standard-en")).size(), body.size());
}

// The limit counts silence, not the whole time: a download that keeps moving
// runs as long as it takes.
TEST_F(LocalTranscriptionServiceTest, ASlowDownloadThatKeepsMovingOutlastsTheLimit)
{
    service = std::make_unique<LocalTranscriptionService>(std::make_unique<platform::DownloadClient>(nullptr, 1s),
                                                          server.baseUrl());
    // 25 chunks 100 ms apart: well over the limit in all, never silent that long.
    const QByteArray body(25 * 1024, 's');
    // 25 chunks of 1 KiB, one every 100 ms, take about 2.5 s in all against the 1 s limit.
    fakes::ScriptedResponse slow = fakes::ScriptedResponse::text(200, body);
    slow.chunkSize = 1024;
    slow.chunkDelay = 100ms;
    server.on("GET", repository + "ggml-small.bin", slow);

    download("standard");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(QFileInfo(path("standard")).size(), body.size());
    EXPECT_FALSE(QFileInfo::exists(path("standard") + ".part"));
}

// Two services (a test's and the main window's) may run at once: one may
// finish the model while the other's download of it is still running. Cancelling or
// failing the latter leaves the finished file alone.
TEST_F(LocalTranscriptionServiceTest, AnEndedDownloadLeavesAModelFileFinishedMeanwhile)
{
    fakes::ScriptedResponse late = fakes::ScriptedResponse::text(200, "late bytes");
    // The answer waits 5 s, which leaves time to finish the file elsewhere and cancel while the
    // request is pending.
    late.delay = 5s;
    server.on("GET", repository + "ggml-large-v3-turbo.bin", late);
    // The service is the context object, so this handler is dropped when the service is destroyed.
    QObject::connect(&server, &fakes::FakeHttpServer::requestReceived, service.get(), [this] {
        writeFile(path("pro"), "finished elsewhere");
        service->cancelDownload();
    });

    download("pro");
    // The cancel is reported once, and the file written meanwhile keeps its contents.
    EXPECT_EQ(cancelled, 1);
    QFile file(path("pro"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "finished elsewhere");
}

TEST_F(LocalTranscriptionServiceTest, CancelCallsOnCancelledAndLeavesNoFile)
{
    // 1 MiB at 1 KiB every 20 ms would take about 20 s, so the cancel lands mid-download.
    fakes::ScriptedResponse slow = fakes::ScriptedResponse::text(200, QByteArray(1024 * 1024, 'x'));
    slow.chunkSize = 1024;
    slow.chunkDelay = 20ms;
    server.on("GET", repository + "ggml-large-v3-turbo-q8_0.bin", slow);

    // Cancel once the first bytes arrived.
    auto task = service->downloadModel(
        "pro-light", [this] { ++cancelled; }, [this](QString text, bool) { errors << text; },
        [this](double fraction) {
            progress << fraction;
            // The cancel runs from a zero-delay timer, after the first progress callback has
            // returned rather than inside it.
            if (progress.size() == 1)
                QTimer::singleShot(0, service.get(), [this] { service->cancelDownload(); });
        });
    runTask(std::move(task));
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("pro-light")));
    EXPECT_FALSE(QFileInfo::exists(path("pro-light") + ".part"));
    EXPECT_FALSE(service->isDownloading());
    // Nothing runs now: cancelling again does nothing.
    service->cancelDownload();
}

// A service that goes mid-download (a closed page's, a test's) ends it there:
// the model is free for the next download and no part file stays.
TEST_F(LocalTranscriptionServiceTest, AServiceDestroyedMidDownloadReleasesTheModel)
{
    const QByteArray body(256 * 1024, 'x');
    fakes::ScriptedResponse slow = fakes::ScriptedResponse::text(200, body);
    slow.chunkSize = 1024;
    slow.chunkDelay = 20ms;
    server.on("GET", repository + "ggml-large-v3-turbo-q8_0.bin", slow);

    bool ended = false;
    auto running = [](QCoro::Task<> download, bool *ended) -> QCoro::Task<> {
        co_await download;
        *ended = true;
    }(service->downloadModel(
          "pro-light", [this] { ++cancelled; }, [this](QString text, bool) { errors << text; },
          [this](double fraction) { progress << fraction; }),
      &ended);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !progress.isEmpty(); }, soonLimitMs));
    EXPECT_TRUE(service->isDownloading());
    // Destroying the service ends the running download: it reports a cancel and removes the
    // ".part" file.
    service.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, soonLimitMs));
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(QFileInfo::exists(path("pro-light") + ".part"));

    fakes::ScriptedResponse quick = fakes::ScriptedResponse::text(200, body);
    server.on("GET", repository + "ggml-large-v3-turbo-q8_0.bin", quick);
    // A new service and a quick response must download the same model at once.
    service = std::make_unique<LocalTranscriptionService>(nullptr, server.baseUrl());
    download("pro-light");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
    EXPECT_EQ(QFileInfo(path("pro-light")).size(), body.size());
    EXPECT_FALSE(QFileInfo::exists(path("pro-light") + ".part"));
}

// The main window's one service runs the downloads of every page: the
// recording window's cancel ends each, and each its own cancel alone.
TEST_F(LocalTranscriptionServiceTest, CancelEndsEveryRunningDownloadAndATokenItsOwnAlone)
{
    fakes::ScriptedResponse slow = fakes::ScriptedResponse::text(200, QByteArray(256 * 1024, 'x'));
    slow.chunkSize = 1024;
    slow.chunkDelay = 20ms;
    server.on("GET", repository + "ggml-small.bin", slow);
    server.on("GET", repository + "ggml-small.en.bin", slow);
    server.on("GET", repository + "ggml-large-v3-turbo.bin", slow);

    int ended = 0;
    // Each download gets the given token; an empty token is tied to no cancel of its own.
    const auto start = [&](const QString &key, platform::CancelToken token) {
        return [](QCoro::Task<> download, int *ended) -> QCoro::Task<> {
            co_await download;
            ++*ended;
        }(service->downloadModel(
               key, [this] { ++cancelled; }, [this](QString text, bool) { errors << text; }, [](double) {}, token),
               &ended);
    };
    platform::CancelToken own;
    auto first = start("standard", own);
    auto second = start("standard-en", {});
    auto third = start("pro", {});
    // Waits until all three requests reached the server, so all three are running before any
    // cancel.
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.requests().size() == 3; }, soonLimitMs));
    // Cancelling the first download's own token ends it alone; the other two keep running.
    own.cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 1; }, soonLimitMs));
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(service->isDownloading());

    // cancelDownload ends the two that remain, so three cancels are reported in all, with no
    // errors.
    service->cancelDownload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 3; }, soonLimitMs));
    EXPECT_EQ(cancelled, 3);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
    EXPECT_FALSE(service->isDownloading());
    for (const char *key : {"standard", "standard-en", "pro"})
        EXPECT_FALSE(QFileInfo::exists(path(key) + ".part")) << key;
}

}
