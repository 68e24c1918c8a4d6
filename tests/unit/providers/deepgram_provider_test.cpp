#include "app/transcription/providers/provider_json.h"
#include "app/transcription/providers/deepgram_provider.h"
#include "app/transcription/providers/file_system_exception.h"
#include "app/transcription/providers/transcription_provider_exception.h"
#include "provider_test_fixture.h"

using fakes::ScriptedResponse;

namespace {

const QByteArray fullAnswer = R"({"metadata":{"request_id":"r"},"results":{"metadata":{"detected_language":"fr"},)"
                              R"("channels":[{"alternatives":[{"transcript":"bonjour","confidence":0.9}]}]}})";

struct QueryCase
{
    const char *label;
    std::optional<QString> endpointPath;
    std::optional<QString> language;
    bool mipOptOut;
    QString expectedPath;
    QString expectedQuery;
};

void PrintTo(const QueryCase &c, std::ostream *os)
{
    *os << c.label;
}

class DeepgramRequest : public ProviderServiceTest, public ::testing::WithParamInterface<QueryCase>
{
};

}

TEST_P(DeepgramRequest, PostsTheRawFileWithOptionsInTheQuery)
{
    const QueryCase &c = GetParam();
    server.on("POST", c.expectedPath, ScriptedResponse::json(200, fullAnswer));
    std::optional<QString> endpoint;
    if (c.endpointPath)
        endpoint = server.baseUrl() + *c.endpointPath;
    const QString audio = audioFile("take.wav", QByteArray(70000, 'a') + "end");

    const auto instance = make(provider(ProviderType::deepgram, endpoint, c.mipOptOut), "nova-3");
    const TranscriptionProviderResult result = runTask(instance->transcribe(audio, c.language));
    EXPECT_EQ(result.text, "bonjour");
    EXPECT_EQ(result.language, QString("fr"));

    const QList<fakes::RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, c.expectedPath);
    EXPECT_EQ(requests[0].rawQuery, c.expectedQuery);
    EXPECT_EQ(requests[0].header("Authorization"), "Token sk-test-SECRET-0123456789");
    EXPECT_EQ(requests[0].header("Content-Type"), "audio/wav");
    EXPECT_EQ(requests[0].body, QByteArray(70000, 'a') + "end");
}

INSTANTIATE_TEST_SUITE_P(
    Queries, DeepgramRequest,
    ::testing::Values(QueryCase{"defaults", std::nullopt, QString("auto"), false, "/deepgram/v1/listen",
                                "model=nova-3&punctuate=true"},
                      QueryCase{"no_language", std::nullopt, std::nullopt, false, "/deepgram/v1/listen",
                                "model=nova-3&punctuate=true"},
                      QueryCase{"language_and_opt_out", std::nullopt, QString("fr"), true, "/deepgram/v1/listen",
                                "model=nova-3&punctuate=true&language=fr&mip_opt_out=true"},
                      QueryCase{"own_endpoint", QString("/dg/v1"), QString(""), true, "/dg/v1/listen",
                                "model=nova-3&punctuate=true&mip_opt_out=true"},
                      QueryCase{"endpoint_with_slash", QString("/dg/v1/"), std::nullopt, false, "/dg/v1//listen",
                                "model=nova-3&punctuate=true"},
                      QueryCase{"endpoint_with_query", QString("/dg/v1?tier=enhanced&model=old"), QString("de"), false,
                                "/dg/v1/listen", "model=nova-3&punctuate=true&language=de"}),
    [](const ::testing::TestParamInfo<QueryCase> &info) { return std::string(info.param.label); });

TEST_F(ProviderServiceTest, DeepgramContentTypeFollowsTheExtension)
{
    server.on("POST", "/deepgram/v1/listen", ScriptedResponse::json(200, fullAnswer));
    const auto instance = make(provider(ProviderType::deepgram), "nova-2");
    for (const char *name : {"a.MP3", "b.m4a", "c.flac", "d.aiff"})
        runTask(instance->transcribe(audioFile(name), std::nullopt));
    const QList<fakes::RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].header("Content-Type"), "audio/mpeg");
    EXPECT_EQ(requests[1].header("Content-Type"), "audio/mp4");
    EXPECT_EQ(requests[2].header("Content-Type"), "audio/flac");
    EXPECT_EQ(requests[3].header("Content-Type"), "audio/wav");
}

TEST_F(ProviderServiceTest, DeepgramAnswersAreCheckedStepByStep)
{
    const auto instance = make(provider(ProviderType::deepgram), "nova-3");
    auto *deepgram = dynamic_cast<DeepgramProvider *>(instance.get());
    ASSERT_NE(deepgram, nullptr);

    const TranscriptionProviderResult noTranscript =
        deepgram->parseResponse(R"({"results":{"channels":[{"alternatives":[{"confidence":0}]}]}})");
    EXPECT_EQ(noTranscript.text, "");
    EXPECT_FALSE(noTranscript.language.has_value());
    EXPECT_FALSE(
        deepgram->parseResponse(R"({"results":{"metadata":null,"channels":[{"alternatives":[{"transcript":"a"}]}]}})")
            .language.has_value());

    const std::pair<const char *, const char *> invalid[] = {
        {R"({})", "Invalid response: missing results"},
        {R"({"results":null})", "Invalid response: missing results"},
        {R"({"results":{}})", "Invalid response: missing channels"},
        {R"({"results":{"channels":[]}})", "Invalid response: missing channels"},
        {R"({"results":{"channels":[{}]}})", "Invalid response: missing alternatives"},
        {R"({"results":{"channels":[{"alternatives":[]}]}})", "Invalid response: missing alternatives"},
    };
    for (const auto &[body, message] : invalid) {
        try {
            deepgram->parseResponse(body);
            ADD_FAILURE() << body;
        } catch (const TranscriptionProviderException &error) {
            EXPECT_EQ(error.message(), message) << body;
            EXPECT_FALSE(error.statusCode().has_value());
        }
    }
    for (const char *body : {R"({"results":{"channels":"x"}})", R"({"results":[]})",
                             R"({"results":{"channels":[{"alternatives":[{"transcript":4}]}]}})",
                             R"({"results":{"metadata":"x","channels":[{"alternatives":[{}]}]}})"})
        EXPECT_THROW(deepgram->parseResponse(body), JsonTypeException) << body;
    EXPECT_THROW(deepgram->parseResponse("nope"), FormatException);
}

TEST_F(ProviderServiceTest, DeepgramFailures)
{
    const QString audio = audioFile("take.wav");
    server.onSequence("POST", "/deepgram/v1/listen",
                      {ScriptedResponse::json(401, R"({"err_msg":"Invalid credentials"})"),
                       ScriptedResponse::json(429, "{}"), ScriptedResponse::json(502, "")});
    const auto instance = make(provider(ProviderType::deepgram));
    const std::pair<int, const char *> expected[] = {
        {401, "Authentication failed. Please check your API key."},
        {429, "Rate limit exceeded. Please try again later."},
        {502, "Transcription failed: Bad Gateway"},
    };
    for (const auto &[status, message] : expected) {
        try {
            runTask(instance->transcribe(audio, std::nullopt));
            ADD_FAILURE() << status;
        } catch (const TranscriptionProviderException &error) {
            EXPECT_EQ(error.message(), message);
            EXPECT_EQ(error.statusCode(), status);
        }
    }
    EXPECT_THROW(runTask(instance->transcribe(audio + ".gone", std::nullopt)), FileSystemException);
    EXPECT_EQ(server.requests().size(), 3);

    const auto unreachable = make(provider(ProviderType::deepgram, closedPortUrl() + "/v1"));
    try {
        runTask(unreachable->transcribe(audio, std::nullopt));
        ADD_FAILURE() << "no failure";
    } catch (const TranscriptionProviderException &error) {
        EXPECT_TRUE(error.message().startsWith("Network error: "));
        EXPECT_FALSE(error.statusCode().has_value());
    }
}

namespace {

struct DeepgramConnectionCase
{
    int status;
    QByteArray body;
    bool success;
    std::optional<QString> error;
};

void PrintTo(const DeepgramConnectionCase &c, std::ostream *os)
{
    *os << c.status << " " << c.body.toStdString();
}

class DeepgramConnection : public ProviderServiceTest, public ::testing::WithParamInterface<DeepgramConnectionCase>
{
};

}

TEST_P(DeepgramConnection, DecidesByStatusAndMessage)
{
    const DeepgramConnectionCase &c = GetParam();
    server.on("POST", "/deepgram/v1/listen", ScriptedResponse::json(c.status, c.body));
    const ConnectionTestResult result = testConnection(provider(ProviderType::deepgram, std::nullopt, true), "nova-3");
    EXPECT_EQ(result.success, c.success) << result.toString().toStdString();
    if (!c.success) {
        EXPECT_EQ(result.statusCode, c.status);
        EXPECT_EQ(result.error, c.error);
    }
    const QList<fakes::RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].rawQuery, "model=nova-3&punctuate=true&mip_opt_out=true");
    EXPECT_EQ(requests[0].header("Authorization"), "Token sk-test-SECRET-0123456789");
    EXPECT_EQ(requests[0].header("Content-Type"), "audio/wav");
    EXPECT_EQ(requests[0].body, TranscriptionProvider::testClip());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DeepgramConnection,
    ::testing::Values(
        DeepgramConnectionCase{200, "{}", true, std::nullopt},
        DeepgramConnectionCase{400,
                               R"({"err_msg":"Bad Request: failed to process audio: corrupt or unsupported data"})",
                               true, std::nullopt},
        DeepgramConnectionCase{400, R"({"err_msg":"No such model/language/tier combination found."})", false,
                               QString("No such model/language/tier combination found.")},
        DeepgramConnectionCase{400, R"({"err_msg":null,"error":"Empty body"})", true, std::nullopt},
        // A mistyped value ends the search.
        DeepgramConnectionCase{400, R"({"err_msg":5,"message":"audio too short"})", false, QString("Bad Request")},
        DeepgramConnectionCase{400, "file", false, QString("Bad Request")},
        DeepgramConnectionCase{401, R"({"err_msg":"Invalid credentials."})", false, QString("Invalid credentials.")},
        DeepgramConnectionCase{403, "", false, QString("Forbidden")}));
