/*
 * Tests the cloud transcription upload through AiService against a scripted fake server: which
 * multipart fields and headers are sent, how the file's content type is chosen, how 503s and lost
 * connections are retried, how refusals map to exception texts, how a usage figure lowers the
 * cached credit balance, and that nothing is sent without a token. Each test starts signed in,
 * with a small WAV-named file in a temporary folder. The transcribe helper builds a fresh service
 * on the fake server's address and runs its task to the end. failureText turns any thrown
 * exception into text that can be compared.
 */
#include "account_fixture.h"

#include "app/transcription/cloud/ai_service.h"
#include "app/transcription/cloud/cloud_transcription_exceptions.h"
#include "app/startup/package_version.h"
#include "platform/http_client.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace std::chrono_literals;
using fakes::ScriptedResponse;

const QString transcribePath = QStringLiteral("/api/v1/ai/transcribe/");

class CloudTranscriptionTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        // Auto-advance lets the retry waits finish at once, while clock.sleeps() still holds each
        // wait for the retry tests to compare.
        clock.setAutoAdvance(true);
        // The fixed version feeds the User-Agent checked in the field test; TearDown resets it so
        // later tests do not inherit it.
        PackageVersion::cachedVersion = QStringLiteral("1.2.0");
        signIn(QStringLiteral("bearer-123"), 3600, QStringLiteral("r"), 86400);
        // The name ends in .wav, so the upload is labelled audio/wav; the bytes only need to
        // arrive unchanged.
        audio = writeFile(QStringLiteral("recording_1_pcm16.wav"), "RIFF-audio-bytes");
    }
    void TearDown() override
    {
        PackageVersion::cachedVersion.reset();
        AccountTest::TearDown();
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // The default arguments, "auto" and "same", match what the field test shows the service leaves
    // out of the request.
    QString transcribe(const QString &path, const QString &input = QStringLiteral("auto"),
                       const QString &output = QStringLiteral("same"), std::optional<QString> prompt = std::nullopt)
    {
        AiService service(server.baseUrl());
        return runTask(service.transcribeAudio(path, input, output, prompt));
    }

    // Returns a sentinel instead of throwing when the call succeeds, so an EXPECT_EQ on the text
    // also makes a missing failure plain.
    static QString failureText(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const std::exception &error) {
            return exceptionText(error);
        }
        return QStringLiteral("<no failure>");
    }

    QTemporaryDir folder;
    QString audio;
};

// One row of the field test: the arguments passed to transcribeAudio and the multipart part names
// expected, in order.
struct FieldCase
{
    const char *name;
    QString input;
    QString output;
    std::optional<QString> prompt;
    QStringList fields;
};

TEST_F(CloudTranscriptionTest, SendsOnlyTheFieldsThatSayMoreThanTheDefaultsThenTheFile)
{
    server.on("POST", transcribePath, ScriptedResponse::json(200, R"({"text":"hello"})"));
    // QString() in the defaults row still makes a present but empty prompt, and like "auto" and
    // "same" it is not sent. Only values beyond the defaults appear, and the file part is always
    // last.
    const FieldCase cases[] = {
        {"defaults", QStringLiteral("auto"), QStringLiteral("same"), QString(), {QStringLiteral("file")}},
        {"all", QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("Formal"),
         {QStringLiteral("input_language"), QStringLiteral("output_language"), QStringLiteral("prompt"),
          QStringLiteral("file")}},
        {"output only", QStringLiteral("auto"), QStringLiteral("fr"), std::nullopt,
         {QStringLiteral("output_language"), QStringLiteral("file")}},
    };
    for (const FieldCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The route stays scripted across rows; clearing only the recorded requests lets each row
        // check exactly its own single upload.
        server.clearRequests();
        EXPECT_EQ(transcribe(audio, c.input, c.output, c.prompt), QStringLiteral("hello"));
        ASSERT_EQ(server.requests().size(), 1);
        const fakes::RecordedRequest request = server.requests().first();
        QStringList names;
        for (const auto &part : request.parts)
            names.append(part.name);
        EXPECT_EQ(names, c.fields);
        EXPECT_EQ(request.header("Authorization"), "Bearer bearer-123");
        EXPECT_EQ(request.header("User-Agent"), "Murmelo-linux/1.2.0");
        EXPECT_TRUE(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
        const auto &file = request.parts.last();
        EXPECT_EQ(file.fileName, QStringLiteral("recording_1_pcm16.wav"));
        EXPECT_EQ(file.contentType, QStringLiteral("audio/wav"));
        EXPECT_EQ(file.data, "RIFF-audio-bytes");
        // The prompt part is found by its position in the recorded names, since it is only there
        // when non-empty.
        if (c.prompt && !c.prompt->isEmpty()) {
            EXPECT_EQ(request.parts.at(names.indexOf(QStringLiteral("prompt"))).data, c.prompt->toUtf8());
        }
    }
}

TEST_F(CloudTranscriptionTest, ContentTypeFollowsTheExtensionExactly)
{
    server.on("POST", transcribePath, ScriptedResponse::json(200, R"({"text":"x"})"));
    // Matching is exact and case-sensitive: ".WAV" falls back to the generic type, just as a name
    // with no extension does.
    const std::pair<const char *, const char *> cases[] = {
        {"a.mp3", "audio/mpeg"}, {"a.m4a", "audio/mp4"}, {"a.WAV", "application/octet-stream"},
        {"noextension", "application/octet-stream"},
    };
    for (const auto &[name, type] : cases) {
        SCOPED_TRACE(name);
        server.clearRequests();
        // Each row writes its own file, so the uploaded name carries the extension under test.
        transcribe(writeFile(QString::fromLatin1(name), "bytes"));
        EXPECT_EQ(server.requests().first().parts.last().contentType, QString::fromLatin1(type));
    }
}

TEST_F(CloudTranscriptionTest, Repeats503WithTheWholeFileEachTime)
{
    // Three 503s, then success: the whole file is sent again on each attempt rather than resumed.
    server.onSequence("POST", transcribePath,
                      {ScriptedResponse::text(503, "busy"), ScriptedResponse::text(503, "busy"),
                       ScriptedResponse::text(503, "busy"), ScriptedResponse::json(200, R"({"text":"fourth"})")});
    EXPECT_EQ(transcribe(audio), QStringLiteral("fourth"));
    // Each wait is 1.5 times the last: 500 ms, then 750, then 1125.
    EXPECT_EQ(clock.sleeps(), (QList<std::chrono::milliseconds>{500ms, 750ms, 1125ms}));
    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 4);
    for (const auto &request : sent)
        EXPECT_EQ(request.parts.last().data, "RIFF-audio-bytes");

    // When every reply is a 503 the retries run out, and the last status appears in the exception
    // text.
    server.on("POST", transcribePath, ScriptedResponse::text(503, "busy"));
    EXPECT_EQ(failureText([&] { transcribe(audio); }), QStringLiteral("TranscriptionException: Transcription failed (Status: 503)"));
}

TEST_F(CloudTranscriptionTest, ConnectionFailuresAreRetriedAndThenPassedOn)
{
    // Nothing listens at this address, so each attempt fails to connect; after three retry waits
    // the HttpException reaches the caller unchanged.
    AiService service(closedPortUrl());
    EXPECT_THROW(runTask(service.transcribeAudio(audio, QStringLiteral("auto"), QStringLiteral("same"), std::nullopt)),
                 platform::HttpException);
    EXPECT_EQ(clock.sleeps().size(), 3);
}

TEST_F(CloudTranscriptionTest, AServiceSilentAfterTheUploadIsGivenUpAndNotAskedAgain)
{
    // The reply is held back an hour against the service's 300 ms limit, so the wait can only end
    // in a timeout.
    ScriptedResponse silent = ScriptedResponse::json(200, R"({"text":"late"})");
    silent.delay = 1h;
    server.on("POST", transcribePath, silent);
    // failureOfEndingTask drives the coroutine and returns the text of the failure it ended with.
    const QString text = failureOfEndingTask([](QString base, QString path) -> QCoro::Task<> {
        AiService service(base, 300ms);
        auto transcription = service.transcribeAudio(path, QStringLiteral("auto"), QStringLiteral("same"), std::nullopt);
        co_await transcription;
    }(server.baseUrl(), audio));
    EXPECT_TRUE(text.toLower().contains(QStringLiteral("timeout"))) << text.toStdString();
    // The service may have done the work: it is not charged twice.
    EXPECT_EQ(server.requests("POST", transcribePath).size(), 1);
}

TEST_F(CloudTranscriptionTest, RefusalsHaveTheirTextForms)
{
    // 402 and 422 both mean too few credits; a status without its own mapping, like 500 or 404,
    // gives the generic message with the number.
    const std::pair<int, const char *> cases[] = {
        {401, "AccessRestrictedException: Access token expired or invalid"},
        {402, "InsufficientCreditsException: Insufficient credits to perform transcription"},
        {422, "InsufficientCreditsException: Insufficient credits to perform transcription"},
        {500, "TranscriptionException: Transcription failed (Status: 500)"},
        {404, "TranscriptionException: Transcription failed (Status: 404)"},
    };
    for (const auto &[status, text] : cases) {
        SCOPED_TRACE(status);
        // Registering the route again replaces the previous row's response.
        server.on("POST", transcribePath, ScriptedResponse::text(status, "refused"));
        EXPECT_EQ(failureText([&] { transcribe(audio); }), QString::fromLatin1(text));
    }
}

// One row of the usage test: the reply body, and the cached credit balance before and after.
struct UsageCase
{
    const char *name;
    QByteArray reply;
    std::optional<qint64> balanceBefore;
    std::optional<qint64> balanceAfter;
};

TEST_F(CloudTranscriptionTest, UsageLowersAKnownBalanceAndNeverCostsTheText)
{
    // A balance is lowered only by a whole, non-negative usage: 10 minus 3 gives 7, while a
    // balance of 2 with usage 3 stays 2. Usage given as text, as a fraction or as a negative
    // number leaves the balance as it was, and so does an unknown balance; every row still returns
    // the text.
    const UsageCase cases[] = {
        {"enough", R"({"text":"t","usage":3})", 10, 7},
        {"too little", R"({"text":"t","usage":3})", 2, 2},
        {"no balance", R"({"text":"t","usage":3})", std::nullopt, std::nullopt},
        {"no usage", R"({"text":"t"})", 10, 10},
        {"usage as text", R"({"text":"t","usage":"3"})", 10, 10},
        {"fractional usage", R"({"text":"t","usage":2.5})", 10, 10},
        {"negative usage", R"({"text":"t","usage":-4})", 10, 10},
    };
    for (const UsageCase &c : cases) {
        SCOPED_TRACE(c.name);
        ApiService::availableCredits = c.balanceBefore;
        server.on("POST", transcribePath, ScriptedResponse::json(200, c.reply));
        EXPECT_EQ(transcribe(audio), QStringLiteral("t"));
        EXPECT_EQ(ApiService::availableCredits, c.balanceAfter);
    }
}

TEST_F(CloudTranscriptionTest, AReplyWithoutTextFails)
{
    // A missing, null or non-string text field and a body that is not JSON all fail, even with
    // status 200.
    for (const QByteArray &reply : {QByteArray("{}"), QByteArray(R"({"text":null})"), QByteArray(R"({"text":5})"),
                                   QByteArray("not json")}) {
        SCOPED_TRACE(reply.constData());
        server.on("POST", transcribePath, ScriptedResponse::text(200, reply));
        EXPECT_THROW(transcribe(audio), Exception);
    }
}

TEST_F(CloudTranscriptionTest, WithoutATokenNothingIsSent)
{
    // Clearing the tokens first shows that the service checks for a token before it opens any
    // request.
    runTask(AuthTokenManager::clearTokens());
    EXPECT_EQ(failureText([&] { transcribe(audio); }), QStringLiteral("Exception: Not authenticated. Please login first."));
    EXPECT_TRUE(server.requests().isEmpty());
}

}
