#include "app/transcription/local/download_dialog.h"
#include "support/wait_until.h"
#include "app/transcription/local/download_dialog_state.h"
#include "app/transcription/local/local_models.h"
#include "app/transcription/local/local_transcription_service.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_http_server.h"
#include "platform/detached.h"
#include "platform/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace std::chrono_literals;

namespace {

const QString repository = "/ggerganov/whisper.cpp/resolve/main/";

void waitUntil(const std::function<bool()> &condition)
{
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

QCoro::Task<> keepResult(QCoro::Task<bool> task, std::optional<bool> *result)
{
    *result = co_await task;
}

class LocalDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override { QDir(modelsFolder(platform::folders::applicationSupport())).removeRecursively(); }

    static QString path(const QString &key)
    {
        return modelFilePath(platform::folders::applicationSupport(), *findLocalModel(key));
    }
    DownloadProgressDialog *open(LocalTranscriptionService &service, const QString &key, std::optional<bool> *result)
    {
        platform::startDetached(keepResult(DownloadProgressDialog::show(&parent, service, *findLocalModel(key), key, clock),
                                           result),
                                "test: ");
        const QList<DownloadProgressDialog *> dialogs = parent.findChildren<DownloadProgressDialog *>();
        return dialogs.isEmpty() ? nullptr : dialogs.last();
    }
    static fakes::ScriptedResponse slowFile(qint64 bytes)
    {
        fakes::ScriptedResponse response = fakes::ScriptedResponse::text(200, QByteArray(bytes, 'm'));
        response.chunkSize = 8 * 1024;
        response.chunkDelay = 10ms;
        return response;
    }

    fakes::FakeHttpServer hub;
    fakes::FakeClock clock;
    QWidget parent;
};

TEST_F(LocalDownloadTest, ProgressRisesUntilTheFileIsInPlaceAndTheDialogClosesASecondLater)
{
    LocalTranscriptionService service(nullptr, hub.baseUrl());
    hub.on("GET", repository + "ggml-small.bin", slowFile(128 * 1024));
    std::optional<bool> result;
    DownloadProgressDialog *dialog = open(service, "standard", &result);
    ASSERT_NE(dialog, nullptr);
    QList<double> seen;
    QObject::connect(&dialog->state(), &DownloadProgressDialogState::changed, [&] { seen.append(dialog->state().progress()); });
    waitUntil([&] { return dialog->state().isCompleted(); });
    EXPECT_GT(seen.size(), 2);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(QFileInfo(path("standard")).size(), 128 * 1024);
    EXPECT_FALSE(QFileInfo::exists(path("standard") + ".part"));
    clock.advance(1s);
    waitUntil([&] { return result.has_value(); });
    EXPECT_TRUE(*result);
}

TEST_F(LocalDownloadTest, AConnectionDroppedMidwayOrAShortFileFailsAndLeavesNoFile)
{
    const struct
    {
        const char *name;
        qint64 announced;
        qint64 sent;
    } cases[] = {{"dropped after a quarter", 512 * 1024, 128 * 1024}, {"one byte short", 64 * 1024 + 1, 64 * 1024}};
    for (const auto &c : cases) {
        LocalTranscriptionService service(nullptr, hub.baseUrl());
        fakes::ScriptedResponse response = slowFile(c.sent);
        response.headers.append({"Content-Length", QByteArray::number(c.announced)});
        hub.on("GET", repository + "ggml-small.en.bin", response);
        std::optional<bool> result;
        DownloadProgressDialog *dialog = open(service, "standard-en", &result);
        ASSERT_NE(dialog, nullptr);
        waitUntil([&] { return dialog->state().hasError(); });
        EXPECT_TRUE(dialog->state().statusText().startsWith("Error: ")) << c.name;
        EXPECT_FALSE(QFileInfo::exists(path("standard-en"))) << c.name;
        EXPECT_FALSE(QFileInfo::exists(path("standard-en") + ".part")) << c.name;
        dialog->state().complete(false);
        waitUntil([&] { return result.has_value(); });
        EXPECT_FALSE(*result);
    }
}

TEST_F(LocalDownloadTest, ASecondDownloadOfTheSameModelIsRefusedWhileTheFirstRuns)
{
    // Two services, as a test's and the main window's: the claim is the process's.
    LocalTranscriptionService page(nullptr, hub.baseUrl());
    LocalTranscriptionService editor(nullptr, hub.baseUrl());
    hub.on("GET", repository + "ggml-small.bin", slowFile(256 * 1024));
    std::optional<bool> first;
    DownloadProgressDialog *running = open(page, "standard", &first);
    ASSERT_NE(running, nullptr);
    waitUntil([&] { return running->state().progress() > 0; });

    std::optional<bool> second;
    DownloadProgressDialog *refused = open(editor, "standard", &second);
    ASSERT_NE(refused, nullptr);
    ASSERT_NE(refused, running);
    waitUntil([&] { return refused->state().hasError(); });
    EXPECT_EQ(refused->state().statusText(), "Error: This model is already being downloaded.");
    // Nothing went wrong with the connection: no hint to check it.
    EXPECT_FALSE(refused->state().showsConnectionHint());
    refused->state().complete(false);

    waitUntil([&] { return running->state().isCompleted(); });
    EXPECT_EQ(QFileInfo(path("standard")).size(), 256 * 1024);
    EXPECT_EQ(hub.requests().size(), 1);

    // Once the first has ended, the model may be fetched again.
    QFile::remove(path("standard"));
    std::optional<bool> again;
    DownloadProgressDialog *later = open(editor, "standard", &again);
    waitUntil([&] { return later->state().isCompleted(); });
    EXPECT_EQ(QFileInfo(path("standard")).size(), 256 * 1024);
}

// A page that goes mid-download (the settings closed by the hotkey or a sign-out)
// takes its dialog off the screen and ends the download: no part file stays and
// the model downloads whole again at once.
TEST_F(LocalDownloadTest, APageClosedMidDownloadClosesItsDialogAndFreesTheModel)
{
    LocalTranscriptionService service(nullptr, hub.baseUrl());
    hub.on("GET", repository + "ggml-small.bin", slowFile(1024 * 1024));
    auto *page = new QWidget(&parent);
    std::optional<bool> result;
    platform::startDetached(keepResult(DownloadProgressDialog::show(page, service, *findLocalModel("standard"),
                                                                    "standard", clock),
                                       &result),
                            "test: ");
    QPointer<DownloadProgressDialog> dialog = parent.findChild<DownloadProgressDialog *>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->state().progress() > 0; }, soonLimitMs));
    ASSERT_TRUE(QFileInfo::exists(path("standard") + ".part"));

    delete page;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isDownloading(); }, soonLimitMs));
    EXPECT_FALSE(QFileInfo::exists(path("standard") + ".part"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, soonLimitMs));
    EXPECT_FALSE(*result);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);

    hub.on("GET", repository + "ggml-small.bin", slowFile(64 * 1024));
    std::optional<bool> again;
    DownloadProgressDialog *later = open(service, "standard", &again);
    ASSERT_NE(later, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return later->state().isCompleted() || later->state().hasError(); }, soonLimitMs));
    EXPECT_EQ(later->state().statusText(), "Download completed!");
    EXPECT_EQ(QFileInfo(path("standard")).size(), 64 * 1024);
    EXPECT_FALSE(QFileInfo::exists(path("standard") + ".part"));
}

// A dialog that goes without its page (the window closing) ends its download too.
TEST_F(LocalDownloadTest, ADialogDestroyedMidDownloadEndsIt)
{
    LocalTranscriptionService service(nullptr, hub.baseUrl());
    hub.on("GET", repository + "ggml-small.bin", slowFile(1024 * 1024));
    std::optional<bool> result;
    DownloadProgressDialog *dialog = open(service, "standard", &result);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->state().progress() > 0; }, soonLimitMs));
    delete dialog;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isDownloading(); }, soonLimitMs));
    EXPECT_FALSE(QFileInfo::exists(path("standard") + ".part"));
    EXPECT_FALSE(QFileInfo::exists(path("standard")));
}

}
