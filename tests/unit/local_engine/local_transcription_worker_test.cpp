/*
 * Drives LocalTranscriptionWorker against a test engine that runs as a real child process, reading
 * the engine's load log and its canned replies to check loading, transcribing, failures, disposal
 * and idle unloading. The fixture builds a support directory with a VAD file, a WAV recording and
 * sparse model files, then creates one worker bound to a FakeClock. Time only moves when a test
 * advances the clock, so unload timers fire on demand, and QTest::qWaitFor then waits for the
 * resulting asynchronous unload. Each check turns thrown exceptions into text, so the exact
 * message, including its nested "Exception:" prefixes, is part of what is tested.
 */
#include "app/transcription/local/local_transcription_worker.h"
#include "app/transcription/local/model_corrupted_exception.h"
#include "app/transcription/local/local_models.h"
#include "fakes/fake_clock.h"
#include "local_engine_fixture.h"
#include "support/coro.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace localenginetest;
using namespace std::chrono_literals;

namespace {

const qint64 standardSize = 487601967;

// The worker runs the test engine as a real child process.
class LocalTranscriptionWorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        support = dir.filePath("support");
        vadPath = dir.filePath("vad.bin");
        audioPath = dir.filePath("recording_pcm16.wav");
        engineLog = dir.filePath("engine.log");
        // The test engine appends one line per model load to this file, and engineLoads() counts
        // those lines, so the variable must be set before any worker starts.
        qputenv("MURMELO_TEST_ENGINE_LOG", engineLog.toLocal8Bit());
        writeFile(vadPath, "vad");
        // A recording of 16000 samples, which is why every expected transcript mentions "16000
        // samples".
        writeFile(audioPath, wavBytes(16000));
        installModel("standard");
        // The warmed-up set is static and lives for the whole test process, so it is cleared here;
        // otherwise warm-up results would depend on which tests ran earlier.
        LocalTranscriptionWorker::warmedUpModels().clear();
        worker = makeWorker();
    }

    void TearDown() override
    {
        // The worker and its child process are destroyed before the log variable is removed.
        worker.reset();
        qunsetenv("MURMELO_TEST_ENGINE_LOG");
    }

    std::unique_ptr<LocalTranscriptionWorker> makeWorker()
    {
        LocalTranscriptionWorker::Options options;
        // The lambda reads unloadMinutes each time it is called, so a test can change the field
        // after SetUp and before initialize() and the worker still sees the new value.
        options.unloadTimeoutMinutes = [this] { return unloadMinutes; };
        options.workerProgram = workerProgram();
        options.engineLibrary = testEngineLibrary();
        options.vadModelPath = vadPath;
        auto made = std::make_unique<LocalTranscriptionWorker>(options, clock);
        // Counts the unload callback so tests can tell crashes and idle unloads, which fire it,
        // from dispose(), which does not.
        made->setOnModelUnloaded([this] { ++unloadedCalls; });
        return made;
    }

    void installModel(const QString &key, const QByteArray &head = {})
    {
        const auto model = findLocalModel(key);
        // The file gets the model's listed size, so it passes the size check, and its content is
        // mostly empty; head becomes its first bytes, which the test engine reads as instructions
        // such as "FAIL:".
        writeSparseFile(modelFilePath(support, *model), model->sizeInBytes, head);
    }

    QStringList engineLoads() const
    {
        QFile log(engineLog);
        if (!log.open(QIODevice::ReadOnly))
            return {};
        // A missing log means no load has happened yet and gives an empty list; each non-empty
        // line is one load, ending with the model path.
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    void initialize(const QString &key) { runTask(worker->initialize(support, key)); }
    QString transcribe(std::optional<QString> language = std::nullopt)
    {
        return runTask(worker->transcribeFromFile(audioPath, language));
    }

    template<typename Call>
    static QString failureText(Call call)
    {
        try {
            // Any exception type is caught and turned into text; the "(no failure)" result makes a
            // missing throw show up as a readable mismatch in EXPECT_EQ.
            call();
        } catch (...) {
            return currentExceptionText(std::current_exception());
        }
        return QStringLiteral("(no failure)");
    }

    QTemporaryDir dir;
    QString support, vadPath, audioPath, engineLog;
    fakes::FakeClock clock;
    int unloadMinutes = 1;
    int unloadedCalls = 0;
    std::unique_ptr<LocalTranscriptionWorker> worker;
};

TEST_F(LocalTranscriptionWorkerTest, LoadsAndTranscribesInTheWorker)
{
    initialize("standard");
    EXPECT_TRUE(worker->isInitialized());
    EXPECT_TRUE(worker->isWorkerRunning());
    EXPECT_EQ(worker->currentModel(), QStringLiteral("standard"));
    EXPECT_EQ(worker->modelPath(), support + "/models/standard.bin");
    EXPECT_EQ(worker->vadModelPath(), vadPath);
    EXPECT_TRUE(LocalTranscriptionWorker::warmedUpModels().contains("standard"));

    EXPECT_EQ(transcribe(QStringLiteral("de")), "Test transcription of 16000 samples, language de");
    EXPECT_EQ(transcribe(), "Test transcription of 16000 samples, language auto");
    EXPECT_EQ(transcribe(QStringLiteral("silent")), QString());
}

TEST_F(LocalTranscriptionWorkerTest, TranscribeBeforeInitializeStartsNoWorker)
{
    // Transcribing before initialize() is refused without spawning a child process.
    EXPECT_EQ(failureText([&] { transcribe(); }), "Exception: Service not initialized");
    EXPECT_FALSE(worker->isWorkerRunning());
}

TEST_F(LocalTranscriptionWorkerTest, RefusesMissingUnknownAndCorruptedModels)
{
    // "pro" is a known model that is not installed, while "huge" is not in the model list at all;
    // these give different messages.
    EXPECT_EQ(failureText([&] { initialize("pro"); }), "Exception: Model not downloaded: pro");
    EXPECT_EQ(failureText([&] { initialize("huge"); }), "Exception: Unknown model: huge");
    // 1000 bytes is not the listed size of the ultra model, so the file counts as corrupted and
    // the typed ModelCorruptedException carries the file name.
    writeSparseFile(support + "/models/ultra.bin", 1000);
    try {
        initialize("ultra");
        FAIL();
    } catch (const ModelCorruptedException &error) {
        EXPECT_EQ(error.text(), "Model file corrupted: ultra.bin");
        EXPECT_EQ(error.modelFileName(), "ultra.bin");
    }
    EXPECT_FALSE(worker->isWorkerRunning());
    // All three refusals happen before any engine load, and no worker is started for any of them.
    EXPECT_TRUE(engineLoads().isEmpty());
}

TEST_F(LocalTranscriptionWorkerTest, SameModelLoadsOnceOtherModelRestartsTheWorker)
{
    installModel("standard-en");
    initialize("standard");
    // Initializing the model that is already loaded does nothing, so only one load is logged.
    initialize("standard");
    EXPECT_EQ(engineLoads().size(), 1);

    initialize("standard-en");
    EXPECT_EQ(worker->currentModel(), QStringLiteral("standard-en"));
    const QStringList loads = engineLoads();
    ASSERT_EQ(loads.size(), 2);
    EXPECT_TRUE(loads[1].endsWith("/models/standard-en.bin"));
    EXPECT_EQ(transcribe(QStringLiteral("en")), "Test transcription of 16000 samples, language en");
}

TEST_F(LocalTranscriptionWorkerTest, OverlappingInitializeCallsLoadOnce)
{
    // Both tasks are created before either runs, so the second call overlaps the first instead of
    // finding an already loaded model.
    auto first = worker->initialize(support, "standard");
    auto second = worker->initialize(support, "standard");
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(engineLoads().size(), 1);
    EXPECT_TRUE(worker->isInitialized());
}

TEST_F(LocalTranscriptionWorkerTest, FailedLoadKeepsTheWorkerAndCanLoadAgain)
{
    installModel("standard", "FAIL:unsupported model version\n");
    // Each layer wraps the error in its own "Exception:" prefix, and this test fixes that nesting.
    EXPECT_EQ(failureText([&] { initialize("standard"); }),
              "Exception: Exception: Failed to initialize Whisper service: Exception: Failed to initialize Whisper: "
              "unsupported model version");
    EXPECT_FALSE(worker->isInitialized());
    // A failed load leaves the child process running, so the retry below reuses it and the log
    // shows two loads.
    EXPECT_TRUE(worker->isWorkerRunning());

    installModel("standard");
    initialize("standard");
    EXPECT_TRUE(worker->isInitialized());
    EXPECT_EQ(engineLoads().size(), 2);
}

TEST_F(LocalTranscriptionWorkerTest, EngineFailureIsAFailureText)
{
    initialize("standard");
    // "fail" is passed as the language and makes the test engine fail the request; the model stays
    // loaded, as the next transcription shows.
    EXPECT_EQ(failureText([&] { transcribe(QStringLiteral("fail")); }),
              "Exception: Exception: Local transcription from file failed: Exception: Failed to transcribe audio: Test "
              "engine failed on request");
    EXPECT_TRUE(worker->isInitialized());
    EXPECT_EQ(transcribe(QStringLiteral("nl")), "Test transcription of 16000 samples, language nl");
}

TEST_F(LocalTranscriptionWorkerTest, WorkerDyingMidRequestFailsClearlyAndTheNextLoadStartsANewOne)
{
    const struct
    {
        const char *how;
        int signal;
    } cases[] = {{"crash", 6}, {"kill", 9}};
    for (const auto &c : cases) {
        initialize("standard");
        const int unloadedBefore = unloadedCalls;
        EXPECT_EQ(failureText([&] { transcribe(QString::fromLatin1(c.how)); }),
                  QStringLiteral("Exception: The local transcription engine stopped unexpectedly (signal %1)").arg(c.signal))
            << c.how;
        EXPECT_FALSE(worker->isInitialized());
        EXPECT_FALSE(worker->isWorkerRunning());
        EXPECT_EQ(worker->currentModel(), std::nullopt);
        // An unexpected stop fires the unload callback exactly once, and the loop then shows that
        // the next initialize() starts a new child.
        EXPECT_EQ(unloadedCalls, unloadedBefore + 1);

        initialize("standard");
        EXPECT_EQ(transcribe(QStringLiteral("sv")), "Test transcription of 16000 samples, language sv");
    }
}

TEST_F(LocalTranscriptionWorkerTest, MissingWorkerProgramIsAFailure)
{
    LocalTranscriptionWorker::Options options;
    options.unloadTimeoutMinutes = [] { return 1; };
    options.workerProgram = dir.filePath("no-such-worker");
    options.vadModelPath = vadPath;
    LocalTranscriptionWorker broken(options, clock);
    const QString text = failureText([&] { runTask(broken.initialize(support, "standard")); });
    // Only the start of the text is checked because the reason that follows it comes from the
    // failed process start.
    EXPECT_TRUE(text.startsWith("Exception: The local transcription engine stopped unexpectedly (it could not be started"))
        << text.toStdString();
    EXPECT_FALSE(broken.isInitialized());
}

TEST_F(LocalTranscriptionWorkerTest, DisposeEndsTheWorkerAndKeepsTheFileCheck)
{
    initialize("standard");
    runTask(worker->dispose());
    EXPECT_FALSE(worker->isInitialized());
    EXPECT_FALSE(worker->isWorkerRunning());
    EXPECT_EQ(worker->currentModel(), std::nullopt);
    EXPECT_EQ(worker->modelPath(), std::nullopt);
    EXPECT_EQ(worker->vadModelPath(), std::nullopt);
    // dispose() clears the loaded state but the model file on disk is still found, and it does not
    // count as an unload.
    EXPECT_TRUE(worker->hasModelFile());
    EXPECT_EQ(unloadedCalls, 0);
    EXPECT_EQ(failureText([&] { transcribe(); }), "Exception: Service not initialized");
    // Disposing with nothing loaded is harmless.
    runTask(worker->dispose());
}

TEST_F(LocalTranscriptionWorkerTest, UnloadsAfterTheIdleMinutesCountedFromLastUse)
{
    initialize("standard");
    // The idle time restarts at each use: 40s, then a transcription, then 40s more is only 40s
    // idle against a 60s limit, so the model stays loaded.
    clock.advance(40s);
    transcribe();
    clock.advance(40s);
    EXPECT_TRUE(worker->isInitialized());

    clock.advance(20s);
    // Another 20s makes 60s since the last use. The unload runs asynchronously, so the test waits
    // for it instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !worker->isInitialized(); }, 10000));
    EXPECT_FALSE(worker->isWorkerRunning());
    EXPECT_EQ(unloadedCalls, 1);
}

TEST_F(LocalTranscriptionWorkerTest, UnloadTimeReadWhenTheTimerStarts)
{
    unloadMinutes = 5;
    initialize("standard");
    clock.advance(4min);
    EXPECT_TRUE(worker->isInitialized());
    clock.advance(1min);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !worker->isInitialized(); }, 10000));
}

TEST_F(LocalTranscriptionWorkerTest, ZeroMinutesNeverUnloads)
{
    unloadMinutes = 0;
    initialize("standard");
    // A limit of zero minutes registers no sleeper on the clock, so even a day passing cannot
    // unload the model.
    EXPECT_EQ(clock.pendingSleepers(), 0);
    clock.advance(24h);
    EXPECT_TRUE(worker->isInitialized());
    EXPECT_EQ(transcribe(QStringLiteral("pl")), "Test transcription of 16000 samples, language pl");
}

TEST_F(LocalTranscriptionWorkerTest, WarmUpLoadsEachModelOncePerProcess)
{
    runTask(worker->warmUp(support, "standard"));
    EXPECT_TRUE(worker->isInitialized());
    clock.advance(1min);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !worker->isInitialized(); }, 10000));

    // Unloaded for inactivity: a warm-up does nothing, a load loads again.
    runTask(worker->warmUp(support, "standard"));
    EXPECT_FALSE(worker->isInitialized());
    initialize("standard");
    EXPECT_EQ(engineLoads().size(), 2);

    // Missing, unknown or broken models are passed over without a failure.
    runTask(worker->warmUp(support, "pro"));
    runTask(worker->warmUp(support, "huge"));
    writeSparseFile(support + "/models/ultra.bin", 10);
    runTask(worker->warmUp(support, "ultra"));
    // Warm-ups of missing, unknown and corrupted models throw nothing and leave the loaded model
    // in place.
    EXPECT_EQ(worker->currentModel(), QStringLiteral("standard"));
}

}
