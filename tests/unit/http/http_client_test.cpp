/*
 * Drives platform::HttpClient against FakeHttpServer instances on loopback and checks what went
 * over the wire, both from the returned HttpResponse and from the requests the server recorded.
 * The tests cover multipart and file-streamed bodies, status answers, failure kinds, total and
 * idle timeouts, cancellation, redirect rules for methods, bodies and credentials, and
 * sendWithRetry. The retry tests pass a FakeClock with auto-advance set, and its recorded sleeps
 * are compared with the expected waits. The local `send` builds a fresh HttpClient for each call
 * and blocks on runTask, and `failureKind` turns a thrown HttpException into its kind.
 * Parameterized suites name their instances through caseName.
 */
#include "fakes/fake_clock.h"
#include "fakes/fake_http_server.h"
#include "platform/http_client.h"
#include "support/coro.h"
#include "unit/http/named_case.h"

#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using fakes::FakeHttpServer;
using fakes::ScriptedResponse;
using platform::HttpClient;
using platform::HttpException;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::MultipartPart;
using Kind = platform::HttpException::Kind;

namespace {

// A failed open is reported as a non-fatal test failure, but the path is returned anyway, so the
// test goes on and fails later at the upload.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return path;
}

// Produces deterministic bytes with no 256-byte period: i*31 alone repeats every 256 bytes, and
// the i/251 term shifts it every 251. For example, i=1 gives 31, and i=251 gives (7781+1)&0xff =
// 102. Blocks that are lost, duplicated or reordered therefore change the data and fail the
// comparison.
QByteArray patterned(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i * 31 + i / 251) & 0xff);
    return data;
}

// Sets only the URL, leaving the method and every other field at HttpRequest's defaults.
HttpRequest get(QUrl url)
{
    HttpRequest request;
    request.url = std::move(url);
    return request;
}

// Uses a new client for each call, so no connection or client state carries over from one request
// to the next.
HttpResponse send(HttpRequest request)
{
    HttpClient client;
    return runTask(client.send(std::move(request)));
}

// The kind of the failure `send` throws, or nothing when it answered.
std::optional<Kind> failureKind(HttpRequest request)
{
    // Only HttpException is caught; any other exception propagates to the test.
    try {
        send(std::move(request));
    } catch (const HttpException &failure) {
        return failure.kind();
    }
    return std::nullopt;
}

// A port on 127.0.0.1 where nobody listens.
quint16 closedPort()
{
    // Port 0 lets the OS pick a free port. The server closes when it is destroyed on return, so
    // the port number no longer has a listener.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Sets only the status and a Location header, with an empty body; the location may be relative or
// absolute.
ScriptedResponse redirect(int status, const QByteArray &location)
{
    ScriptedResponse response;
    response.status = status;
    response.headers.append(qMakePair(QByteArray("Location"), location));
    return response;
}

}

TEST(HttpClient, SendsMultipartPartsInTheCallersOrderStreamedFromFiles)
{
    QTemporaryDir dir;
    const QByteArray audio = patterned(300000);
    const QString audioPath = writeFile(dir, "recording.wav", audio);
    const QString notesPath = writeFile(dir, "notes.txt", "first line\r\n--boundary-like\r\n");
    FakeHttpServer server;
    server.on("POST", "/v1/audio/transcriptions", ScriptedResponse::json(200, R"({"text":"hi"})"));

    HttpRequest request;
    request.method = "POST";
    request.url = server.url("/v1/audio/transcriptions");
    request.setHeader("Authorization", "Bearer key");
    // Fields and files are interleaved, and the recorded parts must come back in exactly this
    // order. The notes file and its quoted file name test that content and names which look like
    // boundaries or contain quotes survive the encoding.
    request.multipart = {MultipartPart::field("model", "whisper-1"),
                         MultipartPart::file("file", audioPath, "recording.wav", "audio/wav"),
                         MultipartPart::field("language", "de"),
                         MultipartPart::file("notes", notesPath, "my \"notes\".txt", "text/plain")};
    const HttpResponse response = send(request);

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.json().object().value("text").toString(), "hi");
    ASSERT_EQ(server.requests().size(), 1);
    const fakes::RecordedRequest recorded = server.requests().first();
    EXPECT_EQ(recorded.header("Authorization"), "Bearer key");
    ASSERT_EQ(recorded.parts.size(), 4);
    EXPECT_EQ(recorded.parts.at(0).name, "model");
    EXPECT_EQ(recorded.parts.at(0).data, "whisper-1");
    EXPECT_TRUE(recorded.parts.at(0).fileName.isEmpty());
    EXPECT_EQ(recorded.parts.at(1).name, "file");
    EXPECT_EQ(recorded.parts.at(1).fileName, "recording.wav");
    EXPECT_EQ(recorded.parts.at(1).contentType, "audio/wav");
    // EXPECT_TRUE on == keeps a mismatch from printing both 300000-byte arrays.
    EXPECT_TRUE(recorded.parts.at(1).data == audio);
    EXPECT_EQ(recorded.parts.at(2).name, "language");
    EXPECT_EQ(recorded.parts.at(2).data, "de");
    // Double quotes in the file name reach the server percent-encoded as %22 inside the
    // Content-Disposition.
    EXPECT_EQ(recorded.parts.at(3).fileName, "my %22notes%22.txt");
    EXPECT_EQ(recorded.parts.at(3).data, "first line\r\n--boundary-like\r\n");
}

TEST(HttpClient, StreamsARawBodyFromAFileAndSendsJsonBodies)
{
    QTemporaryDir dir;
    const QByteArray data = patterned(500000);
    FakeHttpServer server;
    server.on("PUT", "/upload", ScriptedResponse::text(201, "stored"));
    server.on("POST", "/json", ScriptedResponse::text(200, "ok"));

    HttpRequest upload;
    upload.method = "PUT";
    upload.url = server.url("/upload?name=a&size=b");
    upload.bodyFile = writeFile(dir, "body.bin", data);
    EXPECT_EQ(send(upload).body, "stored");
    const HttpResponse json = send(HttpRequest::json("POST", server.url("/json"), QJsonDocument(QJsonObject{{"a", 1}})));
    EXPECT_EQ(json.status, 200);

    const fakes::RecordedRequest uploaded = server.requests("PUT", "/upload").value(0);
    EXPECT_TRUE(uploaded.body == data);
    // A file body is sent with a Content-Length equal to the file's size, and with
    // application/octet-stream when no content type is set.
    EXPECT_EQ(uploaded.header("Content-Length"), QByteArray::number(data.size()));
    EXPECT_EQ(uploaded.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(uploaded.rawQuery, "name=a&size=b");
    const fakes::RecordedRequest posted = server.requests("POST", "/json").value(0);
    // HttpRequest::json sends the document compactly, with no spaces, and with application/json as
    // its content type.
    EXPECT_EQ(posted.body, R"({"a":1})");
    EXPECT_EQ(posted.header("Content-Type"), "application/json");
}

TEST(HttpClient, AMissingUploadFileFailsBeforeAnythingIsSent)
{
    FakeHttpServer server;
    HttpRequest request;
    request.method = "POST";
    request.url = server.url("/upload");
    request.multipart = {MultipartPart::file("file", "/nonexistent/recording.wav", "recording.wav", "audio/wav")};
    // Opening the missing file fails before a connection is used, so the server records nothing;
    // the thrown type is Exception, not specifically HttpException.
    EXPECT_THROW(send(request), Exception);
    EXPECT_TRUE(server.requests().isEmpty());
}

struct StatusCase
{
    const char *name;
    int status;
    QByteArray body;
};

using HttpClientStatus = testing::TestWithParam<StatusCase>;

// Error statuses such as 401 and 503 are answered as ordinary responses and are not thrown, with
// their body and headers intact.
TEST_P(HttpClientStatus, AnswersEveryStatusWithItsBodyAndHeaders)
{
    FakeHttpServer server;
    ScriptedResponse scripted = ScriptedResponse::json(GetParam().status, GetParam().body);
    scripted.headers.append(qMakePair(QByteArray("X-Request-Id"), QByteArray("r-17")));
    server.on("GET", "/thing", scripted);

    const HttpResponse response = send(get(server.url("/thing")));

    EXPECT_EQ(response.status, GetParam().status);
    EXPECT_EQ(response.body, GetParam().body);
    // The header set as X-Request-Id is found with a lowercase name.
    EXPECT_EQ(response.header("x-request-id"), "r-17");
    EXPECT_EQ(response.header("Content-Type"), "application/json");
}

INSTANTIATE_TEST_SUITE_P(Statuses, HttpClientStatus,
                         testing::Values(StatusCase{"Ok", 200, R"({"a":1})"},
                                         StatusCase{"BadRequest", 400, R"({"error":"bad"})"},
                                         StatusCase{"Unauthorized", 401, R"({"error":"token"})"},
                                         StatusCase{"NotFound", 404, R"({"error":"missing"})"},
                                         StatusCase{"Unavailable", 503, R"({"error":"busy"})"}),
                         caseName);

struct FailureCase
{
    const char *name;
    QString address;  // {base}: the fake server's address, {port}: its port,
                      // {closed}: a port where nobody listens
    ScriptedResponse scripted;
    std::chrono::milliseconds timeout;
    Kind kind;
};

namespace {

ScriptedResponse delayed(std::chrono::milliseconds delay)
{
    ScriptedResponse response = ScriptedResponse::text(200, "late");
    response.delay = delay;
    return response;
}

// Adds a Content-Length of 5000 to a nine-byte body, so the connection ends long before the
// declared length has arrived.
ScriptedResponse truncated()
{
    ScriptedResponse response = ScriptedResponse::text(200, "only part");
    response.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("5000")));
    return response;
}

}

using HttpClientFailure = testing::TestWithParam<FailureCase>;

TEST_P(HttpClientFailure, ThrowsItsKindWhenNoWholeAnswerCame)
{
    FakeHttpServer server;
    server.on("GET", "/x", GetParam().scripted);
    QString address = GetParam().address;
    // Placeholders are filled once both servers and ports exist, so the cases can be written as
    // constant strings.
    address.replace("{base}", server.baseUrl())
        .replace("{port}", QString::number(server.port()))
        .replace("{closed}", QString::number(closedPort()));
    HttpRequest request = get(QUrl(address));
    request.timeout = GetParam().timeout;

    // Comparing the optional with a Kind also fails when no exception was thrown at all.
    EXPECT_EQ(failureKind(request), GetParam().kind);
}

// Socket covers a refused connection, TLS spoken to a plain server, and an unresolvable host; Http
// covers a dropped answer and a body cut short; Timeout covers a 3 s delay against a 100 ms limit;
// InvalidUrl covers non-http schemes, a missing host and relative text.
INSTANTIATE_TEST_SUITE_P(
    Failures, HttpClientFailure,
    testing::Values(FailureCase{"Refused", "http://127.0.0.1:{closed}/x", {}, 0ms, Kind::Socket},
                    FailureCase{"TlsToAPlainServer", "https://127.0.0.1:{port}/x", {}, 0ms, Kind::Socket},
                    FailureCase{"HostNotFound", "http://host.invalid/x", {}, 0ms, Kind::Socket},
                    FailureCase{"Dropped", "{base}/x", ScriptedResponse::dropped(), 0ms, Kind::Http},
                    FailureCase{"ClosedMidBody", "{base}/x", truncated(), 0ms, Kind::Http},
                    FailureCase{"Timeout", "{base}/x", delayed(3s), 100ms, Kind::Timeout},
                    FailureCase{"OtherScheme", "ftp://127.0.0.1/x", {}, 0ms, Kind::InvalidUrl},
                    FailureCase{"FileScheme", "file:///etc/passwd", {}, 0ms, Kind::InvalidUrl},
                    FailureCase{"NoHost", "http:///x", {}, 0ms, Kind::InvalidUrl},
                    FailureCase{"Relative", "just words", {}, 0ms, Kind::InvalidUrl}),
    caseName);

TEST(HttpClient, ATimeoutThatDoesNotPassLeavesTheAnswerAlone)
{
    FakeHttpServer server;
    server.on("GET", "/x", delayed(20ms));
    HttpRequest request = get(server.url("/x"));
    request.timeout = 5s;
    // A 20 ms delay under a 5 s limit must arrive whole.
    EXPECT_EQ(send(request).body, "late");
}

TEST(HttpClient, AnIdleLimitEndsOnlyAnExchangeThatStopsMoving)
{
    FakeHttpServer server;
    server.on("GET", "/silent", delayed(3s));
    // Twelve bytes 30 ms apart: longer in all than the limit, never idle that long.
    ScriptedResponse trickle = ScriptedResponse::text(200, "slow answers");
    trickle.chunkSize = 1;
    trickle.chunkDelay = 30ms;
    server.on("GET", "/trickle", trickle);

    // The silent server sends nothing for 3 s, so no byte arrives within the 300 ms idle limit and
    // the request fails with Timeout.
    HttpRequest silent = get(server.url("/silent"));
    silent.idleTimeout = 300ms;
    EXPECT_EQ(failureKind(silent), Kind::Timeout);
    HttpRequest moving = get(server.url("/trickle"));
    moving.idleTimeout = 300ms;
    EXPECT_EQ(send(moving).body, "slow answers");
}

TEST(HttpClient, CancellingStopsARunningRequest)
{
    FakeHttpServer server;
    server.on("GET", "/x", delayed(5s));
    HttpRequest request = get(server.url("/x"));
    // requestReceived fires while the server holds the request in its 5 s delay, so cancellation
    // lands mid-exchange. The test depends on the captured copy of the token still cancelling this
    // request, and on its message becoming the exception's message.
    QObject::connect(&server, &FakeHttpServer::requestReceived, &server,
                     [token = request.cancel]() mutable { token.cancel("Stopped by the user"); });

    try {
        send(request);
        FAIL() << "no failure";
    } catch (const HttpException &failure) {
        EXPECT_EQ(failure.kind(), Kind::Cancelled);
        EXPECT_EQ(failure.message(), "Stopped by the user");
    }
}

struct RedirectCase
{
    const char *name;
    int status;
    QByteArray method;
    bool otherOrigin;
    // `expectedMethod` is the method the follow-up request must use at /final; `bodyKept` and
    // `authorizationKept` state whether the body and the credential headers reach it.
    QByteArray expectedMethod;  // at the target
    bool bodyKept;
    bool authorizationKept;
};

using HttpClientRedirect = testing::TestWithParam<RedirectCase>;

TEST_P(HttpClientRedirect, FollowsAndSendsAuthorizationOnlyToTheSameOrigin)
{
    const RedirectCase &c = GetParam();
    FakeHttpServer origin;
    FakeHttpServer other;
    FakeHttpServer &target = c.otherOrigin ? other : origin;
    // A same-origin redirect uses a relative Location with a query; a cross-origin one uses the
    // other server's absolute URL.
    const QByteArray location = c.otherOrigin ? target.url("/final").toEncoded() : QByteArray("/final?step=2");
    origin.on(c.method, "/start", redirect(c.status, location));
    target.on(c.expectedMethod, "/final", ScriptedResponse::text(200, "arrived"));

    HttpRequest request;
    request.method = c.method;
    request.url = origin.url("/start");
    request.setHeader("Authorization", "Bearer secret-token");
    request.setHeader("X-Api-Key", "provider-key");
    // Authorization, X-Api-Key and Cookie are the credentials under test; X-Trace must survive
    // every redirect.
    request.setHeader("Cookie", "session=s1");
    request.setHeader("X-Trace", "kept");
    request.body = c.method == "GET" ? QByteArray() : QByteArray("payload");
    const HttpResponse response = send(request);

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "arrived");
    const QList<fakes::RecordedRequest> arrived = target.requests(c.expectedMethod, "/final");
    ASSERT_EQ(arrived.size(), 1);
    // The names are checked in mixed case, and all three credentials must either all arrive or all
    // be missing.
    for (const char *credential : {"Authorization", "x-api-key", "Cookie"})
        EXPECT_EQ(arrived.first().hasHeader(credential), c.authorizationKept) << credential;
    EXPECT_EQ(arrived.first().header("X-Trace"), "kept");
    EXPECT_EQ(arrived.first().body, c.bodyKept ? QByteArray("payload") : QByteArray());
}

// 302 and 303 turn POST and PUT into a GET without a body, while 307 and 308 keep the method and
// body. Whenever the target is another origin, the credential headers are removed, whatever the
// status.
INSTANTIATE_TEST_SUITE_P(
    Redirects, HttpClientRedirect,
    testing::Values(RedirectCase{"SameOriginFound", 302, "GET", false, "GET", false, true},
                    RedirectCase{"OtherOriginFound", 302, "GET", true, "GET", false, false},
                    RedirectCase{"OtherOriginPermanent", 308, "GET", true, "GET", false, false},
                    RedirectCase{"SameOriginTemporaryPostKeepsBody", 307, "POST", false, "POST", true, true},
                    RedirectCase{"OtherOriginTemporaryPostKeepsBodyNotToken", 307, "POST", true, "POST", true, false},
                    RedirectCase{"SeeOtherTurnsIntoGet", 303, "PUT", false, "GET", false, true},
                    RedirectCase{"FoundPostTurnsIntoGet", 302, "POST", true, "GET", false, false}),
    caseName);

TEST(HttpClient, AuthorizationDroppedOnceStaysDroppedWhenRedirectedBack)
{
    FakeHttpServer origin;
    FakeHttpServer other;
    origin.on("GET", "/start", redirect(302, other.url("/bounce").toEncoded()));
    other.on("GET", "/bounce", redirect(302, origin.url("/final").toEncoded()));
    origin.on("GET", "/final", ScriptedResponse::text(200, "back"));
    HttpRequest request = get(origin.url("/start"));
    request.setHeader("Authorization", "Bearer secret-token");

    EXPECT_EQ(send(request).body, "back");
    // Credentials removed on the cross-origin hop are not restored when the chain comes back to
    // the first server.
    EXPECT_FALSE(origin.requests("GET", "/final").value(0).hasHeader("Authorization"));
}

TEST(HttpClient, RefusesRedirectsToOtherSchemesAndEndlessLoops)
{
    FakeHttpServer server;
    server.on("GET", "/to-file", redirect(302, "file:///etc/passwd"));
    server.on("GET", "/to-ftp", redirect(301, "ftp://127.0.0.1/x"));
    server.on("GET", "/loop", redirect(302, "/loop"));

    EXPECT_EQ(failureKind(get(server.url("/to-file"))), Kind::InvalidUrl);
    EXPECT_EQ(failureKind(get(server.url("/to-ftp"))), Kind::InvalidUrl);
    EXPECT_EQ(failureKind(get(server.url("/loop"))), Kind::Http);
    // Twenty-one requests to /loop are the first one plus twenty redirects followed before the
    // client gives up with Http.
    EXPECT_EQ(server.requests("GET", "/loop").size(), 21);
}

struct RetryCase
{
    const char *name;
    // `attempts` is how many requests the factory must build, `sleeps` the waits recorded on the
    // clock, and `finalStatus` the status returned.
    QList<int> statuses;  // the server's answers in order, the last repeating
    int attempts;
    QList<std::chrono::milliseconds> sleeps;
    int finalStatus;
};

using HttpClientRetry = testing::TestWithParam<RetryCase>;

TEST_P(HttpClientRetry, SendsAFreshRequestPerAttemptAndWaitsOnTheClock)
{
    QTemporaryDir dir;
    const QString bodyPath = writeFile(dir, "body.bin", "file body");
    FakeHttpServer server;
    QList<ScriptedResponse> answers;
    // Each answer's body is its own status number, so the returned body shows which attempt's
    // answer was kept.
    for (int status : GetParam().statuses)
        answers.append(ScriptedResponse::text(status, QByteArray::number(status)));
    server.onSequence("POST", "/refresh", answers);
    fakes::FakeClock clock;
    clock.setAutoAdvance(true);
    HttpClient client;
    int made = 0;
    platform::RetryPolicy policy;
    policy.delays = {500ms, 750ms, 1125ms};
    // Only 503 is retried, which is why 500 in "NotRetriedStatus" is returned after one attempt.
    policy.retryOnResponse = [](const HttpResponse &response) { return response.status == 503; };

    const HttpResponse response = runTask(platform::sendWithRetry(
        client,
        [&] {
            ++made;
            HttpRequest request;
            request.method = "POST";
            request.url = server.url("/refresh");
            request.bodyFile = bodyPath;
            return request;
        },
        policy, clock));

    EXPECT_EQ(response.status, GetParam().finalStatus);
    EXPECT_EQ(response.body, QByteArray::number(GetParam().finalStatus));
    EXPECT_EQ(made, GetParam().attempts);
    EXPECT_EQ(clock.sleeps(), GetParam().sleeps);
    const QList<fakes::RecordedRequest> received = server.requests("POST", "/refresh");
    ASSERT_EQ(received.size(), GetParam().attempts);
    for (const fakes::RecordedRequest &request : received)
        EXPECT_EQ(request.body, "file body");
}

// With three delays, at most four attempts are made: "TwoBusyThenOk" waits 500 and 750 ms before
// its third attempt, while "ExhaustedAnswersTheLast" waits all three delays and returns the fourth
// 503 instead of throwing.
INSTANTIATE_TEST_SUITE_P(
    Retries, HttpClientRetry,
    testing::Values(RetryCase{"FirstAnswerIsKept", {200}, 1, {}, 200},
                    RetryCase{"NotRetriedStatus", {500, 200}, 1, {}, 500},
                    RetryCase{"TwoBusyThenOk", {503, 503, 200}, 3, {500ms, 750ms}, 200},
                    RetryCase{"ExhaustedAnswersTheLast", {503}, 4, {500ms, 750ms, 1125ms}, 503}),
    caseName);

struct RetryFailureCase
{
    const char *name;
    bool retryConnectionFailures;
    int attempts;
};

using HttpClientRetryFailure = testing::TestWithParam<RetryFailureCase>;

// Without retryOnFailure, a refused connection is thrown after one attempt. When it accepts Socket
// failures, the two delays allow three attempts, and the last failure is rethrown.
TEST_P(HttpClientRetryFailure, RetriesFailuresOnlyWhenThePolicySaysSoThenThrowsTheLast)
{
    fakes::FakeClock clock;
    clock.setAutoAdvance(true);
    HttpClient client;
    int made = 0;
    const quint16 port = closedPort();
    platform::RetryPolicy policy;
    policy.delays = {500ms, 750ms};
    if (GetParam().retryConnectionFailures)
        policy.retryOnFailure = [](const HttpException &failure) { return failure.kind() == Kind::Socket; };

    try {
        runTask(platform::sendWithRetry(
            client,
            [&] {
                ++made;
                return get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)));
            },
            policy, clock));
        FAIL() << "no failure";
    } catch (const HttpException &failure) {
        EXPECT_EQ(failure.kind(), Kind::Socket);
        EXPECT_TRUE(failure.message().contains("Connection", Qt::CaseInsensitive));
    }
    EXPECT_EQ(made, GetParam().attempts);
    // The client waits only between attempts, so there is always one sleep fewer than attempts.
    EXPECT_EQ(clock.sleeps().size(), GetParam().attempts - 1);
}

INSTANTIATE_TEST_SUITE_P(RetryFailures, HttpClientRetryFailure,
                         testing::Values(RetryFailureCase{"NotRetried", false, 1},
                                         RetryFailureCase{"RetriedUntilExhausted", true, 3}),
                         caseName);

struct DroppedCase
{
    const char *name;
    QByteArray method;
    QByteArray body;         // raw bytes
    bool fromFile;           // the body streamed from a file instead
    bool multipart;
};

using HttpClientDropped = testing::TestWithParam<DroppedCase>;

// The server reads the whole request, then closes without answering: the request
// may well have been carried out, so the layer must not send it again by itself.
TEST_P(HttpClientDropped, SendsARequestWithABodyOnceWhenTheServerDropsIt)
{
    const DroppedCase &c = GetParam();
    QTemporaryDir dir;
    // A 70000-byte file backs both the file-body case and the multipart case.
    const QString path = writeFile(dir, "recording.wav", patterned(70000));
    FakeHttpServer server;
    server.on(c.method, "/once", ScriptedResponse::dropped());
    HttpRequest request;
    request.method = c.method;
    request.url = server.url("/once");
    request.body = c.body;
    if (c.fromFile)
        request.bodyFile = path;
    if (c.multipart)
        request.multipart = {MultipartPart::field("model", "m"),
                             MultipartPart::file("file", path, "recording.wav", "audio/wav")};

    // A copy sent again would be recorded before its own drop reaches the client.
    EXPECT_EQ(failureKind(request), Kind::Http);
    // Exactly one recorded request shows the client did not resend the request after the drop.
    EXPECT_EQ(server.requests(c.method, "/once").size(), 1);
}

// The cases cover a JSON body, an empty POST, multipart and file bodies, and DELETE and PUT, so no
// method or body form is resent after a drop.
INSTANTIATE_TEST_SUITE_P(
    Dropped, HttpClientDropped,
    testing::Values(DroppedCase{"JsonPost", "POST", R"({"refresh_token":"r1"})", false, false},
                    DroppedCase{"EmptyPost", "POST", {}, false, false},
                    DroppedCase{"MultipartPost", "POST", {}, false, true},
                    DroppedCase{"FilePost", "POST", {}, true, false},
                    DroppedCase{"Delete", "DELETE", {}, false, false},
                    DroppedCase{"Put", "PUT", "x", false, false}),
    caseName);
