/*
 * Exercises FakeHttpServer over real loopback TCP: each test scripts answers per method and path,
 * pushes raw request bytes through a socket with `send`, then checks both the bytes that came back
 * and the requests the server recorded. The framing suite sends one multipart upload twice, once
 * with Content-Length and once chunked, and expects the same decoded body and parts from both. The
 * other tests cover answer sequences, 404 and 400 fallbacks, computed and dropped answers, and
 * bodies written slowly in pieces. `send` blocks on runTask, so each exchange is over before the
 * next assertion runs.
 */
#include "fakes/fake_http_server.h"
#include "platform/signal_awaiter.h"
#include "support/coro.h"
#include "unit/http/named_case.h"

#include <QCoro/QCoroAbstractSocket>
#include <QCoro/QCoroSignal>
#include <QHostAddress>
#include <QTcpSocket>
#include <gtest/gtest.h>

using fakes::FakeHttpServer;
using fakes::ScriptedResponse;

namespace {

// Sends raw bytes and answers everything the server wrote before it closed.
QCoro::Task<QByteArray> exchange(quint16 port, QByteArray raw)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    co_await qCoro(socket).waitForConnected();
    socket.write(raw);
    // Reading only after `disconnected` gathers the whole answer, even when the server writes it
    // in several pieces as the slow-body test does; a dropped answer yields an empty array.
    auto signal = platform::nextSignal(&socket, &QTcpSocket::disconnected);
    co_await signal;
    co_return socket.readAll();
}

// Opens a new connection for every call, so each request in a test is a separate exchange that the
// server records separately.
QByteArray send(FakeHttpServer &server, const QByteArray &raw)
{
    return runTask(exchange(server.port(), raw));
}

// The file part's data holds a CRLF and then a line that looks like a boundary but is not "--XyZ",
// so the parser must split only on the real delimiter. The CRLF just before each "--XyZ" belongs
// to that delimiter, which is why the expected data keeps "--not-a-boundary\r\n" but not the final
// empty line.
const QByteArray multipartBody = "--XyZ\r\n"
                                 "Content-Disposition: form-data; name=\"model\"\r\n"
                                 "\r\n"
                                 "small\r\n"
                                 "--XyZ\r\n"
                                 "Content-Disposition: form-data; name=\"file\"; filename=\"take 1.wav\"\r\n"
                                 "Content-Type: audio/wav\r\n"
                                 "\r\n"
                                 "RIFF\r\n--not-a-boundary\r\n\r\n"
                                 "--XyZ--\r\n";

// Splits the body into chunks of at most 7 bytes, each prefixed by its size in hex, then appends
// the zero-size terminator. For example, a 10-byte body gives "7\r\n" plus 7 bytes plus "\r\n",
// then "3\r\n" plus 3 bytes plus "\r\n", then "0\r\n\r\n". Such small pieces make chunk borders
// fall inside part headers and boundary lines; an empty body yields only the terminator.
QByteArray chunked(const QByteArray &body)
{
    QByteArray out;
    for (qsizetype i = 0; i < body.size(); i += 7) {
        const QByteArray piece = body.mid(i, 7);
        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// One framing variant: `framingHeader` is the single header line that tells the server how the
// body is delimited, and `encodedBody` is the body exactly as that header frames it.
struct FramingCase
{
    const char *name;
    QByteArray framingHeader;
    QByteArray encodedBody;
};

using FakeHttpServerFraming = testing::TestWithParam<FramingCase>;

}

TEST_P(FakeHttpServerFraming, RecordsRequestHeadersInOrderAndMultipartParts)
{
    FakeHttpServer server;
    server.on("POST", "/v1/upload", ScriptedResponse::json(201, R"({"ok":true})"));
    // The query repeats the key "a", and the X- headers are deliberately not in alphabetical
    // order, so the test can check that both orders are kept. The framing header comes without its
    // CRLF, so the "\r\n\r\n" that follows ends that header and the header block together.
    const QByteArray raw = "POST /v1/upload?b=2&a=1&a=3 HTTP/1.1\r\n"
                           "Host: 127.0.0.1\r\n"
                           "X-Zulu: last-letter\r\n"
                           "X-Alpha: first-letter\r\n"
                           "Content-Type: multipart/form-data; boundary=XyZ\r\n"
        + GetParam().framingHeader + "\r\n\r\n" + GetParam().encodedBody;

    const QByteArray answer = send(server, raw);

    EXPECT_TRUE(answer.startsWith("HTTP/1.1 201 Created\r\n")) << answer.constData();
    EXPECT_TRUE(answer.endsWith("\r\n\r\n{\"ok\":true}"));
    ASSERT_EQ(server.requests().size(), 1);
    // The method is given in lowercase here but is expected to match the recorded POST, while
    // `request.method` keeps the case that was sent.
    const fakes::RecordedRequest request = server.requests("post", "/v1/upload").value(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.rawQuery, "b=2&a=1&a=3");
    EXPECT_EQ(request.query.allQueryItemValues("a"), (QStringList{"1", "3"}));
    // Index 0 holds Host, so indices 1 and 2 show that headers are stored in the order received;
    // `header` is then looked up with a lowercase name.
    ASSERT_GE(request.headers.size(), 3);
    EXPECT_EQ(request.headers.at(1).first, "X-Zulu");
    EXPECT_EQ(request.headers.at(2).first, "X-Alpha");
    EXPECT_EQ(request.header("x-alpha"), "first-letter");
    EXPECT_FALSE(request.hasHeader("Authorization"));
    // Both framings must record the decoded body, so the chunked case proves the chunk sizes and
    // terminator are stripped before the body is stored and split into parts.
    EXPECT_EQ(request.body, multipartBody);
    ASSERT_EQ(request.parts.size(), 2);
    EXPECT_EQ(request.parts.at(0).name, "model");
    EXPECT_EQ(request.parts.at(0).data, "small");
    EXPECT_TRUE(request.parts.at(0).fileName.isEmpty());
    EXPECT_EQ(request.parts.at(1).name, "file");
    EXPECT_EQ(request.parts.at(1).fileName, "take 1.wav");
    EXPECT_EQ(request.parts.at(1).contentType, "audio/wav");
    EXPECT_EQ(request.parts.at(1).data, "RIFF\r\n--not-a-boundary\r\n");
}

// The Content-Length case declares the decoded size, while the chunked case sends only
// Transfer-Encoding and no length.
INSTANTIATE_TEST_SUITE_P(
    BodyFramings, FakeHttpServerFraming,
    testing::Values(FramingCase{"ContentLength", "Content-Length: " + QByteArray::number(multipartBody.size()),
                                multipartBody},
                    FramingCase{"Chunked", "Transfer-Encoding: chunked", chunked(multipartBody)}),
    caseName);

TEST(FakeHttpServer, AnswersSequencesThenRepeatsTheLastAndUnscriptedWith404)
{
    FakeHttpServer server;
    server.onSequence("GET", "/status",
                      {ScriptedResponse::text(503, "busy"), ScriptedResponse::text(200, "fine")});
    const QByteArray get = "GET /status HTTP/1.1\r\nHost: x\r\n\r\n";

    // The sequence answers 503 first and then 200 "fine"; once it runs out, its last answer
    // repeats, as the third GET shows.
    EXPECT_TRUE(send(server, get).startsWith("HTTP/1.1 503 "));
    EXPECT_TRUE(send(server, get).endsWith("fine"));
    EXPECT_TRUE(send(server, get).endsWith("fine"));
    // A POST to a path scripted only for GET gets 404 just like an unknown path, so matching uses
    // both method and path.
    EXPECT_TRUE(send(server, "POST /status HTTP/1.1\r\nContent-Length: 0\r\n\r\n").startsWith("HTTP/1.1 404 "));
    EXPECT_TRUE(send(server, "GET /other HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 404 "));
    // These bytes are not a request line, so the server answers 400.
    EXPECT_TRUE(send(server, "\x16\x03\x01 hello").startsWith("HTTP/1.1 400 "));
    // Five recorded requests means the two 404 exchanges were recorded and the 400 one was not:
    // three GETs to /status, one POST, and one GET to /other.
    EXPECT_EQ(server.requests().size(), 5);
    EXPECT_EQ(server.requests("GET", "/status").size(), 3);
    server.clearRequests();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(FakeHttpServer, ComputedAnswerSeesTheRequestAndDropClosesWithoutAnswer)
{
    FakeHttpServer server;
    server.onRequest("PUT", "/echo", [](const fakes::RecordedRequest &request) {
        // The handler runs on the recorded request, so its response can depend on the body; "abc"
        // comes back as "abc!".
        return ScriptedResponse::text(200, request.body + "!");
    });
    server.on("GET", "/drop", ScriptedResponse::dropped());

    EXPECT_TRUE(send(server, "PUT /echo HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc").endsWith("\r\n\r\nabc!"));
    EXPECT_TRUE(send(server, "GET /drop HTTP/1.1\r\n\r\n").isEmpty());
    EXPECT_EQ(server.requests().size(), 2);
}

TEST(FakeHttpServer, StreamsSlowBodiesInChunksWithTheFullLength)
{
    FakeHttpServer server;
    ScriptedResponse slow = ScriptedResponse::text(200, QByteArray(10, 'x'));
    // Ten bytes in pieces of 3 are written as 3, 3, 3 and 1 with 1 ms pauses. The header still
    // declares Content-Length 10, so chunkSize paces the writes and does not switch to chunked
    // transfer encoding.
    slow.chunkSize = 3;
    slow.chunkDelay = std::chrono::milliseconds(1);
    server.on("GET", "/slow", slow);

    const QByteArray answer = send(server, "GET /slow HTTP/1.1\r\n\r\n");

    EXPECT_TRUE(answer.contains("Content-Length: 10\r\n"));
    EXPECT_TRUE(answer.endsWith("\r\n\r\nxxxxxxxxxx"));
}
