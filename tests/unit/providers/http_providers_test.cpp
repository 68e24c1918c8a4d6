#include "app/transcription/providers/provider_json.h"
#include "app/transcription/providers/audio_content_type.h"
#include "app/transcription/providers/deepgram_provider.h"
#include "app/transcription/providers/file_system_exception.h"
#include "app/transcription/providers/mistral_provider.h"
#include "app/transcription/providers/openai_compatible_provider.h"
#include "app/transcription/providers/openai_provider.h"
#include "app/transcription/providers/transcription_provider_exception.h"
#include "platform/http_client.h"
#include "provider_test_fixture.h"

using fakes::ScriptedResponse;

namespace {

const QByteArray okBody = R"({"text":"hello world","language":"en"})";

struct ShapeCase
{
    const char *label;
    ProviderType type;
    std::optional<QString> endpointPath;  // below the fake server
    QString expectedPath;
    QByteArray authHeader;
    QByteArray authValue;
    QByteArray absentHeader;
};

void PrintTo(const ShapeCase &c, std::ostream *os)
{
    *os << c.label;
}

class HttpProviderShape : public ProviderServiceTest, public ::testing::WithParamInterface<ShapeCase>
{
};

}

TEST_P(HttpProviderShape, SendsOneMultipartUploadToTheRightAddress)
{
    const ShapeCase &c = GetParam();
    server.on("POST", c.expectedPath, ScriptedResponse::json(200, okBody));
    std::optional<QString> endpoint;
    if (c.endpointPath)
        endpoint = server.baseUrl() + *c.endpointPath;
    const QString audio = audioFile("take.FLAC", "flac-bytes");

    const auto instance = make(provider(c.type, endpoint), "gpt-4o-transcribe");
    const TranscriptionProviderResult result = runTask(instance->transcribe(audio, QString("de")));
    EXPECT_EQ(result.text, "hello world");
    EXPECT_EQ(result.language, QString("en"));

    const QList<fakes::RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    const fakes::RecordedRequest &request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, c.expectedPath);
    EXPECT_EQ(request.header(c.authHeader), c.authValue);
    EXPECT_FALSE(request.hasHeader(c.absentHeader));
    EXPECT_TRUE(request.header("Content-Type").startsWith("multipart/form-data"));
    ASSERT_EQ(request.parts.size(), 3);
    EXPECT_EQ(request.parts[0].name, "file");
    EXPECT_EQ(request.parts[0].fileName, "take.FLAC");
    EXPECT_EQ(request.parts[0].contentType, "audio/flac");
    EXPECT_EQ(request.parts[0].data, "flac-bytes");
    EXPECT_EQ(request.parts[1].name, "model");
    EXPECT_EQ(request.parts[1].data, "gpt-4o-transcribe");
    EXPECT_EQ(request.parts[2].name, "language");
    EXPECT_EQ(request.parts[2].data, "de");
}

INSTANTIATE_TEST_SUITE_P(
    Providers, HttpProviderShape,
    ::testing::Values(
        ShapeCase{"openai", ProviderType::openai, std::nullopt, "/openai/v1/audio/transcriptions", "Authorization",
                  "Bearer sk-test-SECRET-0123456789", "x-api-key"},
        // A stored endpoint does not move OpenAI or Mistral away from their
        // public address.
        ShapeCase{"openai with endpoint", ProviderType::openai, QString("/elsewhere/v1"),
                  "/openai/v1/audio/transcriptions", "Authorization", "Bearer sk-test-SECRET-0123456789", "x-api-key"},
        ShapeCase{"mistral", ProviderType::mistral, QString("/elsewhere/v1"), "/mistral/v1/audio/transcriptions",
                  "x-api-key", "sk-test-SECRET-0123456789", "Authorization"},
        ShapeCase{"custom", ProviderType::custom, QString("/custom/v1"), "/custom/v1/audio/transcriptions",
                  "Authorization", "Bearer sk-test-SECRET-0123456789", "x-api-key"},
        ShapeCase{"custom with slash", ProviderType::custom, QString("/custom/v1/"), "/custom/v1/audio/transcriptions",
                  "Authorization", "Bearer sk-test-SECRET-0123456789", "x-api-key"},
        ShapeCase{"custom with two slashes", ProviderType::custom, QString("/custom/v1//"),
                  "/custom/v1//audio/transcriptions", "Authorization", "Bearer sk-test-SECRET-0123456789",
                  "x-api-key"}),
    [](const ::testing::TestParamInfo<ShapeCase> &info) {
        std::string name = info.param.label;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(ProviderServiceTest, LanguageFieldOnlyForAnExplicitLanguage)
{
    server.on("POST", "/openai/v1/audio/transcriptions", ScriptedResponse::json(200, okBody));
    const QString audio = audioFile("take.wav");
    const auto instance = make(provider(ProviderType::openai));
    const std::optional<QString> languages[] = {std::nullopt, QString(""), QString("auto"), QString("fr")};
    for (const auto &language : languages)
        runTask(instance->transcribe(audio, language));

    const QList<fakes::RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 4);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(requests[i].parts.size(), 2) << i;
        EXPECT_EQ(requests[i].parts[0].contentType, "audio/wav");
    }
    ASSERT_EQ(requests[3].parts.size(), 3);
    EXPECT_EQ(requests[3].parts[2].data, "fr");
}

TEST(AudioContentType, ByExtensionWithoutCase)
{
    const std::pair<const char *, const char *> cases[] = {
        {"a.mp3", "audio/mpeg"}, {"a.OGG", "audio/ogg"},      {"a.webm", "audio/webm"},    {"a.m4a", "audio/mp4"},
        {"a.wav", "audio/wav"},  {"a.mp4", "audio/mp4"},      {"take.FLAC", "audio/flac"}, {"take.aiff", "audio/wav"},
        {"noext", "audio/wav"},  {"dir.d/file", "audio/wav"},
    };
    for (const auto &[path, type] : cases)
        EXPECT_EQ(audioContentType(path), type) << path;
}

TEST(HttpProviderResponse, ParsesTextAndOptionalLanguage)
{
    const TranscriptionProviderResult textOnly =
        BaseHttpTranscriptionProvider::parseTranscriptionResponse(R"({"text":"only"})");
    EXPECT_EQ(textOnly.text, "only");
    EXPECT_FALSE(textOnly.language.has_value());
    const TranscriptionProviderResult nullLanguage =
        BaseHttpTranscriptionProvider::parseTranscriptionResponse(R"({"text":"x","language":null})");
    EXPECT_FALSE(nullLanguage.language.has_value());

    for (const char *body : {R"({"language":"en"})", R"({"text":5})", R"({"text":"x","language":3})", "[]", "\"x\""})
        EXPECT_THROW(BaseHttpTranscriptionProvider::parseTranscriptionResponse(body), JsonTypeException) << body;
    for (const char *body : {"", "not json", "{\"text\":"})
        EXPECT_THROW(BaseHttpTranscriptionProvider::parseTranscriptionResponse(body), FormatException) << body;
}

namespace {

struct StatusCase
{
    int status;
    QString message;
};

void PrintTo(const StatusCase &c, std::ostream *os)
{
    *os << c.status;
}

class HttpProviderStatus : public ProviderServiceTest, public ::testing::WithParamInterface<StatusCase>
{
};

}

TEST_P(HttpProviderStatus, MapsRefusalsToProviderFailures)
{
    const StatusCase &c = GetParam();
    server.on("POST", "/mistral/v1/audio/transcriptions",
              ScriptedResponse::json(c.status, R"({"error":{"message":"details for sk-test"}})"));
    const auto instance = make(provider(ProviderType::mistral));
    try {
        runTask(instance->transcribe(audioFile("take.wav"), std::nullopt));
        FAIL() << "no failure";
    } catch (const TranscriptionProviderException &error) {
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.statusCode(), c.status);
        EXPECT_EQ(error.providerId(), "1741339200123");
    }
    EXPECT_EQ(server.requests().size(), 1);  // never repeated
}

INSTANTIATE_TEST_SUITE_P(Statuses, HttpProviderStatus,
                         ::testing::Values(StatusCase{401, "Authentication failed. Please check your API key."},
                                           StatusCase{429, "Rate limit exceeded. Please try again later."},
                                           StatusCase{400, "Transcription failed: Bad Request"},
                                           StatusCase{403, "Transcription failed: Forbidden"},
                                           StatusCase{404, "Transcription failed: Not Found"},
                                           StatusCase{500, "Transcription failed: Internal Server Error"},
                                           StatusCase{503, "Transcription failed: Service Unavailable"},
                                           StatusCase{201, "Transcription failed: Created"}));

TEST_F(ProviderServiceTest, FailuresBelowTheStatusAndOtherFailures)
{
    const QString audio = audioFile("take.wav");
    // Nothing listens: a network failure without status.
    const auto unreachable = make(provider(ProviderType::custom, closedPortUrl() + "/v1"));
    try {
        runTask(unreachable->transcribe(audio, std::nullopt));
        FAIL() << "no failure";
    } catch (const TranscriptionProviderException &error) {
        EXPECT_TRUE(error.message().startsWith("Network error: ")) << error.text().toStdString();
        EXPECT_FALSE(error.statusCode().has_value());
    }

    // The connection closes without an answer: the HTTP client's own failure
    // passes on unchanged (the recording form calls it a network error).
    server.on("POST", "/dropped/v1/audio/transcriptions", ScriptedResponse{.dropConnection = true});
    const auto dropped = make(provider(ProviderType::custom, server.baseUrl() + "/dropped/v1"));
    EXPECT_THROW(runTask(dropped->transcribe(audio, std::nullopt)), platform::HttpException);
    const ConnectionTestResult droppedTest =
        testConnection(provider(ProviderType::custom, server.baseUrl() + "/dropped/v1"));
    EXPECT_FALSE(droppedTest.success);
    EXPECT_TRUE(droppedTest.error->startsWith("HTTP error: ")) << droppedTest.error->toStdString();
    server.clearRequests();

    // Malformed answers, unreadable files and unusable addresses pass unchanged.
    server.on("POST", "/openai/v1/audio/transcriptions", ScriptedResponse::json(200, "{not json"));
    const auto openAi = make(provider(ProviderType::openai));
    EXPECT_THROW(runTask(openAi->transcribe(audio, std::nullopt)), FormatException);
    EXPECT_THROW(runTask(openAi->transcribe(audio + ".missing", std::nullopt)), FileSystemException);
    for (const char *endpoint : {"ftp://files.example.test/v1", "", "no address", "file:///etc"}) {
        const auto custom = make(provider(ProviderType::custom, QString(endpoint)));
        EXPECT_THROW(runTask(custom->transcribe(audio, std::nullopt)), FormatException) << endpoint;
    }
    EXPECT_EQ(server.requests().size(), 1);
}

namespace {

struct ConnectionCase
{
    int status;
    QByteArray body;
    bool success;
    std::optional<QString> error;
};

void PrintTo(const ConnectionCase &c, std::ostream *os)
{
    *os << c.status << " " << c.body.toStdString();
}

class HttpProviderConnection : public ProviderServiceTest, public ::testing::WithParamInterface<ConnectionCase>
{
};

}

TEST_P(HttpProviderConnection, DecidesByStatusMessageAndType)
{
    const ConnectionCase &c = GetParam();
    server.on("POST", "/custom/v1/audio/transcriptions", ScriptedResponse::json(c.status, c.body));
    const ConnectionTestResult result =
        testConnection(provider(ProviderType::custom, server.baseUrl() + "/custom/v1"), "my-model");
    EXPECT_EQ(result.success, c.success) << result.toString().toStdString();
    if (!c.success) {
        EXPECT_EQ(result.statusCode, c.status);
        EXPECT_EQ(result.error, c.error);
    }
    const QList<fakes::RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-test-SECRET-0123456789");
    ASSERT_EQ(requests[0].parts.size(), 2);
    EXPECT_EQ(requests[0].parts[0].name, "file");
    EXPECT_EQ(requests[0].parts[0].fileName, "test.wav");
    EXPECT_EQ(requests[0].parts[0].contentType, "audio/wav");
    EXPECT_EQ(requests[0].parts[0].data, TranscriptionProvider::testClip());
    EXPECT_EQ(requests[0].parts[1].name, "model");
    EXPECT_EQ(requests[0].parts[1].data, "my-model");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HttpProviderConnection,
    ::testing::Values(
        ConnectionCase{200, R"({"text":""})", true, std::nullopt},
        ConnectionCase{400, R"({"error":{"message":"Audio file is too short"}})", true, std::nullopt},
        ConnectionCase{400, R"({"error":{"message":"Invalid model","type":"invalid_request_error"}})", true,
                       std::nullopt},
        ConnectionCase{400, R"({"message":"The DURATION is below the minimum"})", true, std::nullopt},
        ConnectionCase{400, R"({"error":{"message":"Invalid model"}})", false, QString("Invalid model")},
        // A mistyped message drops the type as well; a mistyped type drops only
        // itself.
        ConnectionCase{400, R"({"error":{"message":5,"type":"invalid_request_error"}})", false, QString("Bad Request")},
        ConnectionCase{400, R"({"error":{"message":"Invalid model","type":7}})", false, QString("Invalid model")},
        ConnectionCase{400, R"({"error":"empty file","message":"Invalid model"})", false, QString("Invalid model")},
        ConnectionCase{400, "<html>file</html>", false, QString("Bad Request")},
        ConnectionCase{401, "", false, QString("Unauthorized")},
        ConnectionCase{404, R"({"error":{"message":"model not found"}})", false, QString("model not found")},
        ConnectionCase{500, R"(["audio"])", false, QString("Internal Server Error")}));

TEST_F(ProviderServiceTest, ConnectionTestNeverFails)
{
    const ConnectionTestResult unreachable = testConnection(provider(ProviderType::custom, closedPortUrl() + "/v1"));
    EXPECT_FALSE(unreachable.success);
    EXPECT_EQ(unreachable.error, QString("Network error: Unable to connect to server"));
    EXPECT_FALSE(unreachable.statusCode.has_value());

    for (const char *endpoint : {"ftp://files.example.test/v1", "", "not an address"}) {
        const ConnectionTestResult invalid = testConnection(provider(ProviderType::custom, QString(endpoint)));
        EXPECT_FALSE(invalid.success);
        EXPECT_EQ(invalid.error, QString("Invalid URL format")) << endpoint;
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ProviderServiceTest, FactoryNeedsAStoredNonEmptyKeyAndPicksTheClassByType)
{
    const Provider openAi = provider(ProviderType::openai);
    EXPECT_EQ(runTask(TranscriptionProviderFactory::create(model("whisper-1"), openAi)), nullptr);
    runTask(ProviderKeyStorage::setApiKey(openAi.id, ""));
    EXPECT_EQ(runTask(TranscriptionProviderFactory::create(model("whisper-1"), openAi)), nullptr);

    EXPECT_NE(dynamic_cast<OpenAIProvider *>(make(provider(ProviderType::openai)).get()), nullptr);
    EXPECT_NE(dynamic_cast<MistralProvider *>(make(provider(ProviderType::mistral)).get()), nullptr);
    EXPECT_NE(dynamic_cast<DeepgramProvider *>(make(provider(ProviderType::deepgram)).get()), nullptr);
    EXPECT_NE(dynamic_cast<OpenAICompatibleProvider *>(make(provider(ProviderType::custom)).get()), nullptr);
}

TEST_F(ProviderServiceTest, ConnectionTestWithAnUnstoredKeyStoresNothing)
{
    server.on("POST", "/openai/v1/audio/transcriptions", ScriptedResponse::json(200, R"({"text":""})"));
    EXPECT_TRUE(testConnection(provider(ProviderType::openai)).success);
    EXPECT_TRUE(secretStore->items().isEmpty());
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer sk-test-SECRET-0123456789");
}
