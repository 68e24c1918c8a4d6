#include "app/transcription/local/transcription_worker_process.h"
#include "local_engine_fixture.h"
#include "support/coro.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace localenginetest;

// The worker ends by itself once it has answered a dispose request. However
// soon that exit is seen, it is no unexpected stop: no "stopped unexpectedly"
// line, no model-unloaded callback from it.
TEST(TranscriptionWorkerProcess, ItsCleanExitAfterADisposeIsNoStop)
{
    TranscriptionWorkerProcess process;
    QSignalSpy stops(&process, &TranscriptionWorkerProcess::stopped);
    runTask(process.start(workerProgram(), {QStringLiteral("--engine-library"), testEngineLibrary()}));

    const TranscriptionWorkerResponse reply = runTask(process.send(DisposeRequest{}));
    EXPECT_TRUE(std::holds_alternative<DisposedResponse>(reply));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !process.isRunning(); }, 10000));
    EXPECT_EQ(stops.count(), 0);
}
