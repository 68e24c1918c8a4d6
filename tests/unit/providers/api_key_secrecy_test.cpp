#include "app/transcription/providers/transcription_provider_exception.h"
#include "platform/log.h"
#include "provider_test_fixture.h"

#include <QStringList>

using fakes::ScriptedResponse;

namespace {

QStringList *capturedLines = nullptr;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (capturedLines)
        capturedLines->append(message);
}

}

// Every text a provider writes or fails with, on every path, is free of the
// key.
TEST_F(ProviderServiceTest, TheApiKeyNeverReachesLogsFailureTextsOrTextForms)
{
    QStringList lines;
    capturedLines = &lines;
    platform::setDebugLogEnabled(true);
    const QtMessageHandler previous = qInstallMessageHandler(capture);

    QStringList texts;
    const QString audio = audioFile("take.wav");
    // The services echo the key back in their error bodies.
    const QByteArray echo =
        QByteArray(R"({"error":{"message":"bad key )") + apiKey + R"("},"err_msg":"bad )" + apiKey + "\"}";
    for (const char *path : {"/openai/v1/audio/transcriptions", "/mistral/v1/audio/transcriptions",
                             "/custom/v1/audio/transcriptions", "/deepgram/v1/listen"})
        server.onSequence("POST", path,
                          {ScriptedResponse::json(401, echo), ScriptedResponse::json(429, echo),
                           ScriptedResponse::json(500, echo), ScriptedResponse::json(200, "{}"),
                           ScriptedResponse::json(403, echo)});

    for (ProviderType type :
         {ProviderType::openai, ProviderType::mistral, ProviderType::custom, ProviderType::deepgram}) {
        const Provider p = provider(type, type == ProviderType::custom ? std::optional(server.baseUrl() + "/custom/v1")
                                                                       : std::nullopt);
        texts.append(p.toString());
        const auto instance = make(p);
        for (int i = 0; i < 4; ++i) {
            try {
                runTask(instance->transcribe(audio, QString("de")));
            } catch (const std::exception &error) {
                texts.append(exceptionText(error));
            }
        }
        const ConnectionTestResult tested = runTask(instance->testConnection());
        EXPECT_FALSE(tested.success);
        texts.append(tested.toString());
        texts.append(tested.displayError());
    }
    const auto unreachable = make(provider(ProviderType::custom, closedPortUrl() + "/v1"));
    try {
        runTask(unreachable->transcribe(audio, std::nullopt));
    } catch (const std::exception &error) {
        texts.append(exceptionText(error));
    }

    qInstallMessageHandler(previous);
    platform::setDebugLogEnabled(false);
    capturedLines = nullptr;

    EXPECT_GE(texts.size(), 21);
    EXPECT_FALSE(lines.isEmpty());
    for (const QString &text : texts + lines)
        EXPECT_FALSE(text.contains(QLatin1String(apiKey))) << text.toStdString();
}
