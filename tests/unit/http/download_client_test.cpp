/*
 * Tests DownloadClient against scripted fake HTTP servers: a full download into a fresh or
 * existing target, failures, cancellations, an unwritable target and a client destroyed
 * mid-stream. Data goes into a part file next to the target, and only a finished download replaces
 * the target. So every case checks the target's bytes and that no part file remains, and for
 * failures that an old target is left as it was. Progress reports, request headers and the number
 * of requests the server saw are checked too.
 */
#include "fakes/fake_http_server.h"
#include "support/wait_until.h"
#include "platform/download_client.h"
#include "support/coro.h"
#include "unit/http/named_case.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using fakes::FakeHttpServer;
using fakes::ScriptedResponse;
using platform::CancelToken;
using platform::DownloadClient;
using platform::HttpException;
using Kind = platform::HttpException::Kind;

namespace {

// Deterministic bytes that depend on the offset, so a missing, repeated or misplaced chunk changes
// the content compared at the end.
QByteArray modelBytes(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 509) & 0xff);
    return data;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, so content comparisons fail instead of
    // throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Streams the body in chunkSize pieces with a pause between them, which gives progress reports and
// cancellation room to act mid-stream.
ScriptedResponse slowStream(const QByteArray &body, qint64 chunkSize, std::chrono::milliseconds pause)
{
    ScriptedResponse response;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
    response.body = body;
    response.chunkSize = chunkSize;
    response.chunkDelay = pause;
    return response;
}

ScriptedResponse cutShort()
{
    ScriptedResponse response = slowStream(modelBytes(4096), 1024, 1ms);
    // The header promises 100000 bytes but only 4096 are sent, so the connection closes early.
    response.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("100000")));
    return response;
}

struct Progress
{
    qint64 received;
    qint64 total;
};

class DownloadTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    FakeHttpServer server;
    DownloadClient client;
    // The models/base folders do not exist yet, so the download must create them. dir is declared
    // first because target is built from it, and part is the name the in-progress file must have
    // and must not outlive the download.
    QString target = dir.filePath("models/base/ggml-base.bin");
    QString part = target + ".part";
};

}

struct DownloadSuccessCase
{
    const char *name;
    bool oldTarget;
    bool redirectedToAMirror;
};

class DownloadSuccess : public DownloadTest, public testing::WithParamInterface<DownloadSuccessCase>
{
};

TEST_P(DownloadSuccess, WritesTheWholeFileReportsProgressAndLeavesNoPartFile)
{
    const QByteArray model = modelBytes(300000);
    FakeHttpServer mirror;
    // When redirected, the first server only answers 302 pointing at the mirror, so the body and
    // the request header checked at the end come from the mirror.
    FakeHttpServer &source = GetParam().redirectedToAMirror ? mirror : server;
    source.on("GET", "/models/base.bin", slowStream(model, 65536, 1ms));
    if (GetParam().redirectedToAMirror) {
        ScriptedResponse moved = ScriptedResponse::text(302, "moved");
        moved.headers.append(qMakePair(QByteArray("Location"), mirror.url("/models/base.bin").toEncoded()));
        server.on("GET", "/models/base.bin", moved);
    }
    if (GetParam().oldTarget) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
        writeAll(target, "an older model");
    }
    QList<Progress> progress;

    runTask(client.download(server.url("/models/base.bin"), target,
                            [&](qint64 received, qint64 total) { progress.append({received, total}); }));

    EXPECT_TRUE(readAll(target) == model);
    EXPECT_FALSE(QFile::exists(part));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().received, model.size());
    // Every report carries the full size as its total and received never goes down; the last
    // report equals the whole file.
    qint64 previous = 0;
    for (const Progress &report : progress) {
        EXPECT_EQ(report.total, model.size());
        EXPECT_GE(report.received, previous);
        previous = report.received;
    }
    // The client asks for the body without compression.
    EXPECT_EQ(source.requests("GET", "/models/base.bin").value(0).header("Accept-Encoding"), "identity");
}

INSTANTIATE_TEST_SUITE_P(Targets, DownloadSuccess,
                         testing::Values(DownloadSuccessCase{"IntoAMissingFolder", false, false},
                                         DownloadSuccessCase{"ReplacingAnOldFile", true, false},
                                         DownloadSuccessCase{"FromAMirror", false, true}),
                         caseName);

struct DownloadFailureCase
{
    const char *name;
    ScriptedResponse scripted;
    QString messagePart;
};

class DownloadFailure : public DownloadTest, public testing::WithParamInterface<DownloadFailureCase>
{
};

TEST_P(DownloadFailure, ThrowsAnHttpFailureAndKeepsTheOldTargetUntouched)
{
    // The old target exists before the failing download so the test can show it survives.
    server.on("GET", "/model.bin", GetParam().scripted);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
    writeAll(target, "the working model");

    try {
        runTask(client.download(server.url("/model.bin"), target));
        FAIL() << "no failure";
    } catch (const HttpException &failure) {
        // HTTP status errors, a dropped connection and a short body all surface as Kind::Http,
        // with the status code or 'closed' in the message.
        EXPECT_EQ(failure.kind(), Kind::Http);
        EXPECT_TRUE(failure.message().contains(GetParam().messagePart)) << failure.message().toStdString();
    }
    EXPECT_EQ(readAll(target), "the working model");
    EXPECT_FALSE(QFile::exists(part));
}

INSTANTIATE_TEST_SUITE_P(Failures, DownloadFailure,
                         testing::Values(DownloadFailureCase{"NotFound", ScriptedResponse::text(404, "no such model"), "404"},
                                         DownloadFailureCase{"Unavailable", ScriptedResponse::text(503, "busy"), "503"},
                                         DownloadFailureCase{"Dropped", ScriptedResponse::dropped(), "closed"},
                                         DownloadFailureCase{"CutShort", cutShort(), "closed"}),
                         caseName);

struct DownloadCancelCase
{
    const char *name;
    bool beforeStart;
    bool oldTarget;
};

class DownloadCancel : public DownloadTest, public testing::WithParamInterface<DownloadCancelCase>
{
};

TEST_P(DownloadCancel, StopsWithACancelledFailureAndLeavesNoFileBehind)
{
    server.on("GET", "/model.bin", slowStream(modelBytes(400000), 2048, 10ms));
    if (GetParam().oldTarget) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
        writeAll(target, "the working model");
    }
    CancelToken token;
    if (GetParam().beforeStart)
        token.cancel("Download cancelled by user");
    qint64 lastReceived = 0;
    // Cancels on the first progress report, so a mid-stream cancel stops well before all 400000
    // bytes arrive.
    auto progress = [&](qint64 received, qint64) {
        lastReceived = received;
        token.cancel("Download cancelled by user");
    };

    try {
        runTask(client.download(server.url("/model.bin"), target, progress, token));
        FAIL() << "no failure";
    } catch (const HttpException &failure) {
        EXPECT_EQ(failure.kind(), Kind::Cancelled);
        EXPECT_EQ(failure.message(), "Download cancelled by user");
    }
    EXPECT_LT(lastReceived, 400000);
    // A token cancelled before the start stops the download before any request is sent.
    EXPECT_EQ(server.requests().size(), GetParam().beforeStart ? 0 : 1);
    EXPECT_EQ(QFile::exists(target), GetParam().oldTarget);
    if (GetParam().oldTarget)
        EXPECT_EQ(readAll(target), "the working model");
    EXPECT_FALSE(QFile::exists(part));
}

INSTANTIATE_TEST_SUITE_P(Moments, DownloadCancel,
                         testing::Values(DownloadCancelCase{"BeforeStart", true, false},
                                         DownloadCancelCase{"MidStream", false, false},
                                         DownloadCancelCase{"MidStreamOverAnOldFile", false, true}),
                         caseName);

TEST_F(DownloadTest, AnUnwritableTargetFailsWithoutTouchingTheNetwork)
{
    // A file named models where the folder should be makes creating models/base fail.
    writeAll(dir.filePath("models"), "a file where the folder should be");

    // The failure is a general Exception and comes before any request.
    EXPECT_THROW(runTask(client.download(server.url("/model.bin"), target)), Exception);
    EXPECT_TRUE(server.requests().isEmpty());
}

// A client that goes mid-download (its owner closed) deletes its replies: the
// download still ends, as cancelled, and leaves no part file.
TEST_F(DownloadTest, AClientDestroyedMidStreamEndsItsDownloadAndLeavesNoFile)
{
    server.on("GET", "/model.bin", slowStream(modelBytes(400000), 2048, 10ms));
    auto owned = std::make_unique<DownloadClient>();
    bool started = false;
    std::optional<Kind> ended;
    // Records the kind of HttpException the download ends with, so the test can see how it ended
    // after its client is gone.
    auto watch = [](QCoro::Task<> download, std::optional<Kind> *ended) -> QCoro::Task<> {
        try {
            co_await download;
        } catch (const HttpException &failure) {
            *ended = failure.kind();
        }
    };
    auto running = watch(owned->download(server.url("/model.bin"), target, [&](qint64, qint64) { started = true; }),
                         &ended);
    // started is set by the first progress report, and by then the part file exists.
    ASSERT_TRUE(QTest::qWaitFor([&] { return started; }, soonLimitMs));
    ASSERT_TRUE(QFile::exists(part));

    // Destroying the client must end the running download as Cancelled and remove its part file,
    // with no target written.
    owned.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, soonLimitMs));
    EXPECT_EQ(*ended, Kind::Cancelled);
    EXPECT_FALSE(QFile::exists(part));
    EXPECT_FALSE(QFile::exists(target));
}
