/*
 * Tests the bindings to the dynamically loaded transcription engine, using a test build of the
 * engine library. The fixture makes a temporary folder holding a sparse 4096-byte model and a
 * small VAD file, then calls init once. All later use goes through api(), which throws
 * EngineBindingsStateError until a successful init. The tests also cover how engine failures are
 * reported, the library's content-hash check, the order of library paths tried, and the override
 * environment variable.
 */
#include "app/transcription/local/engine_bindings.h"
#include "app/transcription/local/engine_bindings_api.h"
#include "app/transcription/local/engine_bindings_errors.h"
#include "local_engine_fixture.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace localenginetest;
using ::testing::HasSubstr;

namespace {

class EngineBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        modelPath = dir.filePath("standard.bin");
        vadPath = dir.filePath("vad.bin");
        // The file is sparse, so it reports 4096 bytes without writing them; the test engine
        // reports that size back.
        writeSparseFile(modelPath, 4096);
        writeFile(vadPath, "vad");
        // init may succeed only once per EngineBindings; SecondInitIsAStateError relies on this
        // call.
        bindings.init(testEngineLibrary());
    }

    QTemporaryDir dir;
    QString modelPath;
    QString vadPath;
    EngineBindings bindings;
};

TEST_F(EngineBindingsTest, TranscribesThroughTheTestEngine)
{
    WhisperEngine engine = bindings.api().createWhisperEngine(modelPath, vadPath);
    // The test engine reports the model file's size as sizeFigure, which shows that it opened the
    // given path.
    EXPECT_EQ(engine.impl().sizeFigure(), 4096u);

    const std::vector<float> samples = bindings.api().convertAudioBytesToSamples(wavBytes(16000));
    ASSERT_EQ(samples.size(), 16000u);
    // wavBytes stores qint16(8000 · sin(…)) and the conversion divides by 32768. The tolerance
    // absorbs the truncation to an integer.
    EXPECT_NEAR(samples[10], 8000.0 / 32768 * std::sin(2 * M_PI * 440 * 10 / 16000.0), 1e-4);

    // The test engine echoes the sample count and the language; std::nullopt comes out as "auto".
    EXPECT_EQ(engine.transcribeAudio(samples, QStringLiteral("de")),
              QStringLiteral("Test transcription of 16000 samples, language de"));
    EXPECT_EQ(engine.transcribeAudio(samples, std::nullopt),
              QStringLiteral("Test transcription of 16000 samples, language auto"));
}

TEST_F(EngineBindingsTest, StereoIsMixedToMono)
{
    // 800 frames of two channels give 800 mono samples, not 1600.
    EXPECT_EQ(bindings.api().convertAudioBytesToSamples(wavBytes(800, 2)).size(), 800u);
}

TEST_F(EngineBindingsTest, EngineFailuresComeBackAsTheirText)
{
    struct Case
    {
        const char *what;
        std::function<void()> call;
        QString text;
    };
    // The model file's head starts with "FAIL:", and the test engine's load failure reports the
    // text that follows it.
    writeSparseFile(dir.filePath("broken.bin"), 4096, "FAIL:not a ggml model\nrest");
    const std::vector<Case> cases{
        {"model cannot load", [&] { bindings.api().createWhisperEngine(dir.filePath("broken.bin"), vadPath); },
         "not a ggml model"},
        {"model missing", [&] { bindings.api().createWhisperEngine(dir.filePath("none.bin"), vadPath); },
         "Failed to open model file: " + dir.filePath("none.bin")},
        {"not a WAV file", [&] { bindings.api().convertAudioBytesToSamples("RIFF but not really"); },
         "Invalid WAV data: "},
        {"wrong rate", [&] { bindings.api().convertAudioBytesToSamples(wavBytes(100, 1, 44100)); },
         "Unsupported sample rate: 44100 Hz (16000 Hz expected)"},
        // Found by fuzzing: empty input and broken headers are clear failures,
        // not undefined behaviour, a hang in the decoder or minutes of work.
        {"no samples to transcribe",
         [&] { bindings.api().createWhisperEngine(modelPath, vadPath).transcribeAudio(std::vector<float>{}, std::nullopt); },
         "No audio samples to transcribe"},
        {"WAV without samples", [&] { bindings.api().convertAudioBytesToSamples(wavBytes(0)); },
         "Invalid WAV data: no samples"},
        {"35-byte WAV", [&] { bindings.api().convertAudioBytesToSamples(wavBytes(100).left(35)); },
         "Invalid WAV data: "},
        {"1 Hz", [&] { bindings.api().convertAudioBytesToSamples(wavBytes(16000, 1, 1)); },
         "Invalid WAV data: unsupported sample rate 1 Hz"},
        {"samples past the end", [&] { bindings.api().convertAudioBytesToSamples(wavBytes(100).left(100)); },
         "Invalid WAV data: the samples run past the end of the file"},
        {"chunk of 4 GiB after the samples",
         [&] { bindings.api().convertAudioBytesToSamples(wavWithEndlessChunk()); },
         "Invalid WAV data: a chunk runs past the end of the file"},
        {"transcription fails",
         [&] { bindings.api().createWhisperEngine(modelPath, vadPath).transcribeAudio({0.f}, QStringLiteral("fail")); },
         "Test engine failed on request"},
    };
    // Each call must throw EngineException whose text begins with the expected words. startsWith
    // leaves room for the decoder's detail after "Invalid WAV data: ".
    for (const Case &c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const EngineException &error) {
            // The text form is the engine's own text, without a prefix.
            EXPECT_TRUE(error.text().startsWith(c.text)) << c.what << ": " << error.text().toStdString();
            // exceptionText of an EngineException gives its bare text unchanged.
            EXPECT_EQ(exceptionText(error), error.text());
        }
    }
}

TEST_F(EngineBindingsTest, SecondInitIsAStateError)
{
    // A second init throws even with the same library path.
    EXPECT_THROW(bindings.init(testEngineLibrary()), EngineBindingsStateError);
    // The first set-up stays usable.
    EXPECT_NO_THROW(bindings.api().createWhisperEngine(modelPath, vadPath));
}

TEST(EngineBindings, UseBeforeInitIsAStateError)
{
    EngineBindings bindings;
    EXPECT_FALSE(bindings.isInitialized());
    // Calling api() before init throws instead of handing out an unbound interface.
    EXPECT_THROW(bindings.api(), EngineBindingsStateError);
}

// A library with another content hash is refused. The message shows both hashes as 0x plus eight
// hex digits and says the two are out of sync, and the bindings stay uninitialised.
TEST(EngineBindings, WrongContentHashIsRefused)
{
    EngineBindings bindings;
    try {
        bindings.init(wrongHashEngineLibrary());
        FAIL() << "a library with another content hash was accepted";
    } catch (const EngineBindingsStateError &error) {
        EXPECT_THAT(error.message().toStdString(), HasSubstr("0x0badc0de"));
        EXPECT_THAT(error.message().toStdString(),
                    HasSubstr(QStringLiteral("0x%1").arg(EngineBindings::expectedContentHash(), 8, 16, QLatin1Char('0')).toStdString()));
        EXPECT_THAT(error.message().toStdString(), HasSubstr("out of sync"));
    }
    EXPECT_FALSE(bindings.isInitialized());
    EXPECT_THROW(bindings.api(), EngineBindingsStateError);
}

TEST(EngineBindings, MissingLibraryNamesWhatWasTried)
{
    EngineBindings bindings;
    try {
        bindings.init(QStringLiteral("/nowhere/libmurmelo_whisper.so"));
        FAIL();
    } catch (const Exception &error) {
        // The failure names every path it tried, so a missing library can be traced.
        EXPECT_THAT(error.message().toStdString(), HasSubstr("tried /nowhere/libmurmelo_whisper.so"));
    }
    EXPECT_FALSE(bindings.isInitialized());
}

// An override folder is searched for the library file inside it, an override file is used as
// given, and an override naming nothing is skipped. Without an override, a development build under
// the working directory is tried. In every case the bare library name comes last, for the system
// loader.
TEST(EngineBindings, LibrarySearchOrder)
{
    QTemporaryDir root;
    const QString overrideFolder = root.filePath("override");
    const QString work = root.filePath("work");
    const QString development = work + "/build/lib/murmelo/libmurmelo_whisper.so";
    writeFile(overrideFolder + "/libmurmelo_whisper.so", "x");
    writeFile(root.filePath("custom.so"), "x");
    writeFile(development, "x");
    // empty/build exists but holds no library, so no development path is listed.
    QDir().mkpath(root.filePath("empty/build"));

    struct Case
    {
        const char *what;
        QString overrideValue;
        QString workingDirectory;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"override names a folder", overrideFolder, work, {overrideFolder + "/libmurmelo_whisper.so", "libmurmelo_whisper.so"}},
        {"override names a file", root.filePath("custom.so"), work, {root.filePath("custom.so"), "libmurmelo_whisper.so"}},
        {"override names nothing there", root.filePath("missing"), work, {"libmurmelo_whisper.so"}},
        {"no override, development build", QString(), work, {development, "libmurmelo_whisper.so"}},
        {"no override, no build", QString(), root.filePath("empty"), {"libmurmelo_whisper.so"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EngineBindings::librarySearchOrder(c.overrideValue, c.workingDirectory), c.expected) << c.what;
}

TEST(EngineBindings, OverrideVariableFindsTheLibrary)
{
    // Set before the argument-less init and removed afterwards, so later tests do not see the
    // override.
    qputenv(EngineBindings::overrideVariable, testEngineLibrary().toLocal8Bit());
    EngineBindings bindings;
    EXPECT_NO_THROW(bindings.init());
    qunsetenv(EngineBindings::overrideVariable);
    EXPECT_TRUE(bindings.isInitialized());
}

}
