/*
 * Checks the local transcription worker at two levels: WorkerLocalTranscriptionService called
 * directly, and transcriptionWorkerEntryPoint run on its own thread over a Unix socket pair. Both
 * fixtures share a temporary directory holding a model file, a model the test engine refuses, a
 * VAD file and a WAV recording, all written in SetUp. WorkerLoopTest writes framed, encoded
 * requests on the app's end and reads framed responses back, buffering partial reads, so requests
 * can be queued faster than they are answered. The loop must announce itself ready first, and it
 * ends with status 0 after a dispose request or when the app stops writing.
 */
#include "app/transcription/local/transcription_worker_entry_point.h"
#include "app/transcription/local/transcription_worker_messages.h"
#include "app/transcription/local/worker_local_transcription_service.h"
#include "local_engine_fixture.h"
#include "platform/exception.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace localenginetest;

namespace {

class WorkerServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        modelPath = dir.filePath("standard.bin");
        brokenModelPath = dir.filePath("broken.bin");
        vadPath = dir.filePath("vad.bin");
        audioPath = dir.filePath("recording_pcm16.wav");
        // The two model files differ only in their content; the expected texts show that the
        // broken one's text makes the test engine refuse the load with "bad magic".
        writeSparseFile(modelPath, 4096);
        writeSparseFile(brokenModelPath, 4096, "FAIL:bad magic\n");
        writeFile(vadPath, "vad");
        // 3200 samples of audio; the test engine names this count in its transcript, so the
        // expected texts carry "3200 samples".
        writeFile(audioPath, wavBytes(3200));
    }

    // Runs the call and turns whatever it throws into its text form, so each case compares one
    // string; a call that does not throw gives "(no failure)", which matches no expected text.
    static QString failureText(const std::function<void()> &call)
    {
        try {
            call();
        } catch (...) {
            return currentExceptionText(std::current_exception());
        }
        return QStringLiteral("(no failure)");
    }

    QTemporaryDir dir;
    QString modelPath, brokenModelPath, vadPath, audioPath;
    // Declared after dir, so it is destroyed before the temporary directory is removed.
    WorkerLocalTranscriptionService service{testEngineLibrary()};
};

TEST_F(WorkerServiceTest, TranscribesAFile)
{
    service.initialize(modelPath, vadPath);
    EXPECT_EQ(service.transcribe(audioPath, QStringLiteral("fr")), "Test transcription of 3200 samples, language fr");
}

// Each layer embeds the text form of the failure beneath it.
TEST_F(WorkerServiceTest, FailureTextsNestTheInnerTextForm)
{
    struct Case
    {
        const char *what;
        std::function<void()> call;
        QString text;
    };
    const std::vector<Case> cases{
        {"no model file", [&] { service.initialize(dir.filePath("none.bin"), vadPath); },
         "Exception: Model file not found at: " + dir.filePath("none.bin")},
        {"no VAD file", [&] { service.initialize(modelPath, dir.filePath("none-vad.bin")); },
         "Exception: VAD model file not found at: " + dir.filePath("none-vad.bin")},
        {"engine refuses the model", [&] { service.initialize(brokenModelPath, vadPath); },
         "Exception: Failed to initialize Whisper service: Exception: Failed to initialize Whisper: bad magic"},
        {"not initialised", [&] { service.transcribe(audioPath, std::nullopt); },
         "Exception: Whisper service not initialized"},
        {"no audio file",
         [&] {
             service.initialize(modelPath, vadPath);
             service.transcribe(dir.filePath("gone.wav"), std::nullopt);
         },
         "Exception: Local transcription from file failed: Exception: Audio file not found: " + dir.filePath("gone.wav")},
        {"engine fails",
         [&] {
             service.initialize(modelPath, vadPath);
             service.transcribe(audioPath, QStringLiteral("fail"));
         },
         "Exception: Local transcription from file failed: Exception: Failed to transcribe audio: Test engine failed on "
         "request"},
    };
    for (const Case &c : cases) {
        // Each case starts from a disposed service, so a load made by an earlier case cannot hide
        // the "not initialised" failure, and the cases that need a loaded service load it
        // themselves.
        service.dispose();
        EXPECT_EQ(failureText(c.call), c.text) << c.what;
    }
}

TEST_F(WorkerServiceTest, LoadsAgainAfterAFailedLoad)
{
    // The refused model must leave the engine library able to load a model in another service
    // instance.
    EXPECT_ANY_THROW(service.initialize(brokenModelPath, vadPath));
    WorkerLocalTranscriptionService second(testEngineLibrary());
    EXPECT_NO_THROW(second.initialize(modelPath, vadPath));
}

// The worker loop over a socket pair, driven as the app drives it.
class WorkerLoopTest : public WorkerServiceTest
{
protected:
    void SetUp() override
    {
        WorkerServiceTest::SetUp();
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        // The worker reads requests from and writes replies to the same descriptor, fds[1]; its
        // return value lands in status, which starts at -1 so a loop that never ends is told apart
        // from one that ends with 0.
        loop = std::thread([this] { status = transcriptionWorkerEntryPoint(fds[1], fds[1], testEngineLibrary()); });
    }

    void TearDown() override
    {
        ::shutdown(fds[0], SHUT_WR);
        loop.join();
        ::close(fds[0]);
        ::close(fds[1]);
    }

    // A short write fails the test, because the worker would otherwise see a truncated frame.
    void sendRaw(const QByteArray &payload) { ASSERT_TRUE(::write(fds[0], payload.constData(), payload.size()) == payload.size()); }
    void send(const TranscriptionWorkerRequest &request)
    {
        sendRaw(workerprotocol::frame(workerprotocol::encodeRequest(request)));
    }

    // The next reply, or none when the worker closed its end.
    std::optional<TranscriptionWorkerResponse> receive()
    {
        // buffer outlives each call: one read can bring several frames, and any frames beyond the
        // one taken wait there for the next receive.
        while (true) {
            if (auto payload = workerprotocol::takeFrame(buffer))
                return workerprotocol::decodeResponse(*payload);
            char chunk[4096];
            const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
            // Zero means the worker's side will write nothing more, and a negative value is a read
            // error; either ends the wait with no reply rather than looping.
            if (got <= 0)
                return std::nullopt;
            buffer.append(chunk, got);
        }
    }

    int fds[2]{-1, -1};
    std::thread loop;
    int status = -1;
    QByteArray buffer;
};

TEST_F(WorkerLoopTest, AnswersEachRequestOnceInOrder)
{
    // Before any request, the worker's first message is the ready notice.
    ASSERT_TRUE(std::holds_alternative<WorkerReadyResponse>(*receive()));

    // Sent all at once; the replies come one per request, in order.
    send(TranscribeRequest{audioPath, std::nullopt});
    // The refused load is answered and the loop goes on to take the next request.
    send(InitializeRequest{brokenModelPath, vadPath});
    send(InitializeRequest{modelPath, vadPath});
    send(TranscribeRequest{audioPath, QStringLiteral("it")});
    send(TranscribeRequest{audioPath, QStringLiteral("fail")});
    // A frame whose payload decodes to no request; the loop must answer it with an error and keep
    // running.
    sendRaw(workerprotocol::frame("\x42"));
    send(DisposeRequest{});

    auto r1 = receive();
    // Transcribing before any load is answered in the reply's error field, with the loop's own
    // short text.
    EXPECT_EQ(std::get<TranscriptionResponse>(*r1).error, QStringLiteral("Service not initialized"));
    auto r2 = receive();
    EXPECT_FALSE(std::get<InitializedResponse>(*r2).success);
    EXPECT_EQ(std::get<InitializedResponse>(*r2).error,
              "Exception: Failed to initialize Whisper service: Exception: Failed to initialize Whisper: bad magic");
    auto r3 = receive();
    EXPECT_TRUE(std::get<InitializedResponse>(*r3).success);
    auto r4 = receive();
    EXPECT_EQ(std::get<TranscriptionResponse>(*r4).text, "Test transcription of 3200 samples, language it");
    auto r5 = receive();
    EXPECT_FALSE(std::get<TranscriptionResponse>(*r5).text.has_value());
    // A failed transcription leaves text empty and puts the engine's message at the end of the
    // error.
    EXPECT_TRUE(std::get<TranscriptionResponse>(*r5).error->endsWith("Test engine failed on request"));
    auto r6 = receive();
    EXPECT_EQ(std::get<ErrorResponse>(*r6).error, "Malformed message");
    auto r7 = receive();
    EXPECT_TRUE(std::holds_alternative<DisposedResponse>(*r7));
    // After disposing, the loop ends: nothing more comes.
    loop.join();
    // The finished thread is replaced by an empty one, so TearDown's join still has a joinable
    // thread.
    loop = std::thread([] {});
    EXPECT_EQ(status, 0);
    ::shutdown(fds[1], SHUT_WR);
    EXPECT_FALSE(receive().has_value());
}

TEST_F(WorkerLoopTest, EndsQuietlyWhenTheAppGoesAway)
{
    ASSERT_TRUE(std::holds_alternative<WorkerReadyResponse>(*receive()));
    ::shutdown(fds[0], SHUT_WR);
    // The loop must end on end of input alone, with no dispose request.
    loop.join();
    // Same as above: TearDown joins this empty thread.
    loop = std::thread([] {});
    EXPECT_EQ(status, 0);
}

}
