/*
 * Tests the fixed table of local speech models and the helpers built on it: displayed sizes,
 * language support, file paths and the size plausibility check. It also tests the transcription
 * worker's check of a model file on disk. The worker checks use sparse files, so model-sized files
 * cost no disk space, and a fake clock.
 */
#include "app/i18n/languages.h"
#include "app/transcription/local/local_transcription_worker.h"
#include "app/transcription/local/model_corrupted_exception.h"
#include "app/transcription/local/local_models.h"
#include "build_config.h"
#include "fakes/fake_clock.h"
#include "local_engine_fixture.h"
#include "support/coro.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace localenginetest;

namespace {

TEST(LocalModels, TableInOrder)
{
    struct Row
    {
        const char *key, *name, *remote;
        qint64 size;
        bool englishOnly;
        const char *formatted;
    };
    // The rows must match availableModels in both content and order.
    const Row rows[] = {
        {"ultra", "Ultra", "ggml-large-v3.bin", 3095033483, false, "3.1 GB"},
        {"ultra-light", "Ultra Light", "ggml-large-v3-q5_0.bin", 1081140203, false, "1.1 GB"},
        {"pro", "Pro", "ggml-large-v3-turbo.bin", 1624555275, false, "1.6 GB"},
        {"pro-light", "Pro Light", "ggml-large-v3-turbo-q8_0.bin", 874188075, false, "874 MB"},
        {"standard", "Standard", "ggml-small.bin", 487601967, false, "488 MB"},
        {"standard-en", "Standard English", "ggml-small.en.bin", 487614201, true, "488 MB"},
    };
    const QList<LocalModelInfo> &models = availableModels();
    ASSERT_EQ(models.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const LocalModelInfo &m = models[i];
        EXPECT_EQ(m.modelKey, rows[i].key);
        EXPECT_EQ(m.name, rows[i].name);
        EXPECT_EQ(m.remoteFileName, rows[i].remote);
        EXPECT_EQ(m.sizeInBytes, rows[i].size);
        EXPECT_EQ(m.englishOnly, rows[i].englishOnly);
        EXPECT_EQ(m.formattedSize(), rows[i].formatted) << rows[i].key;
        EXPECT_EQ(m.localFileName(), QString(rows[i].key) + ".bin");
        // The URL is the build's model hub base, then the repository path, then the remote name.
        // The local file is simply the key plus ".bin".
        EXPECT_EQ(m.url(), QString(buildconfig::modelHubUrl) + "/ggerganov/whisper.cpp/resolve/main/" + rows[i].remote);
    }
    // An unknown key gives an empty optional rather than throwing.
    EXPECT_FALSE(findLocalModel("huge").has_value());
}

TEST(LocalModels, FormattedSizeRoundsAtTheUnitBoundaries)
{
    // Below 1,000,000,000 bytes the size is shown in whole MB, rounded half up: 499,999 shows 0
    // and 500,000 shows 1. 999,999,999 still shows "1000 MB". From 10^9 bytes on it is GB with one
    // decimal.
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = {{499'999, "0 MB"}, {500'000, "1 MB"}, {487'500'000, "488 MB"}, {999'999'999, "1000 MB"},
                 {1'000'000'000, "1.0 GB"}, {3'095'033'483, "3.1 GB"}};
    for (const auto &c : cases) {
        LocalModelInfo model;
        model.sizeInBytes = c.bytes;
        EXPECT_EQ(model.formattedSize(), c.text) << c.bytes;
    }
}

TEST(LocalModels, SupportedLanguages)
{
    const QStringList all = languages::allLanguageCodes();
    // All 47 interface language codes are expected. No model accepts "auto" as a language, and
    // English-only models list just "en".
    ASSERT_EQ(all.size(), 47);
    for (const LocalModelInfo &model : availableModels()) {
        EXPECT_FALSE(model.supportsLanguage("auto")) << model.modelKey.toStdString();
        if (model.englishOnly) {
            EXPECT_EQ(model.supportedLanguages(), QStringList{"en"});
            EXPECT_FALSE(model.supportsLanguage("de"));
        } else {
            EXPECT_EQ(model.supportedLanguages(), all);
        }
        EXPECT_TRUE(model.supportsLanguage("en"));
    }
}

TEST(LocalModels, FilePaths)
{
    // Models live in a "models" subfolder of the given data folder, named by key.
    EXPECT_EQ(modelsFolder("/home/u/.local/share/Murmelo"), "/home/u/.local/share/Murmelo/models");
    EXPECT_EQ(modelFilePath("/s", *findLocalModel("pro-light")), "/s/models/pro-light.bin");
}

// 5 % of 487601967 is 24380098.35: the smallest intact size is 463221869.
TEST(LocalModels, SizeCheckBoundaries)
{
    const qint64 expected = 487601967;
    const struct
    {
        qint64 actual;
        bool plausible;
    } cases[] = {{expected, true},          {463221869, true},         {463221868, false},
                 {expected + 24380098, true}, {expected + 24380099, false}, {0, false}};
    // A size of 0 is implausible.
    for (const auto &c : cases)
        EXPECT_EQ(isPlausibleModelSize(c.actual, expected), c.plausible) << c.actual;
    // The bounds are inclusive: for 100 bytes, 95 and 105 pass while 94 and 106 fail.
    EXPECT_TRUE(isPlausibleModelSize(95, 100));
    EXPECT_FALSE(isPlausibleModelSize(94, 100));
    EXPECT_TRUE(isPlausibleModelSize(105, 100));
    EXPECT_FALSE(isPlausibleModelSize(106, 100));
}

// The worker's check on real (sparse) files.
TEST(LocalModels, CheckModelFileOnSparseFiles)
{
    QTemporaryDir dir;
    fakes::FakeClock clock;
    LocalTranscriptionWorker worker({[] { return 1; }}, clock);
    const QString file = dir.path() + "/models/standard.bin";

    // A missing file gives false; only a file of the wrong size throws.
    EXPECT_FALSE(runTask(worker.checkModelFile(dir.path(), "standard")));
    const struct
    {
        qint64 size;
        bool intact;
    } cases[] = {{487601967, true}, {463221869, true}, {463221868, false}, {511982065, true}, {511982066, false}};
    for (const auto &c : cases) {
        writeSparseFile(file, c.size);
        if (c.intact) {
            EXPECT_TRUE(runTask(worker.checkModelFile(dir.path(), "standard"))) << c.size;
            continue;
        }
        // A size outside the 5 % band throws ModelCorruptedException naming the file, not false.
        try {
            runTask(worker.checkModelFile(dir.path(), "standard"));
            ADD_FAILURE() << c.size << " passed";
        } catch (const ModelCorruptedException &error) {
            EXPECT_EQ(exceptionText(error), "Model file corrupted: standard.bin");
        }
    }

    // checkModelOnly keeps its fields when the check fails.
    writeSparseFile(file, 487601967);
    // A passing check records the model path and the bundled VAD path on the worker.
    runTask(worker.checkModelOnly(dir.path(), "standard"));
    EXPECT_TRUE(worker.hasModelFile());
    EXPECT_EQ(worker.modelPath(), file);
    EXPECT_EQ(worker.vadModelPath(), LocalTranscriptionWorker::getBundledVadModelPath());
    writeSparseFile(file, 10);
    EXPECT_THROW(runTask(worker.checkModelOnly(dir.path(), "standard")), ModelCorruptedException);
    // hasModelFile is still true from the earlier successful check.
    EXPECT_TRUE(worker.hasModelFile());
}

TEST(LocalModels, BundledFilesSitBesideTheEngineLibrary)
{
    // The VAD model sits in the library folder next to the application's folder, with the path
    // cleaned. The worker program sits in the application's own folder.
    EXPECT_EQ(LocalTranscriptionWorker::getBundledVadModelPath(), QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../lib/murmelo/vad.bin"));
    EXPECT_EQ(LocalTranscriptionWorker::defaultWorkerProgram(), QCoreApplication::applicationDirPath() + "/murmelo-engine-worker");
}

}
