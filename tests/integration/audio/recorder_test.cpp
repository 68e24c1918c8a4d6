/*
 * Integration tests of recording against a live PulseAudio server. The fixture finds the test
 * microphone, starts a recording and plays a generated sound file into the test sink, which the
 * microphone records from. It stops once the tail of that sound has reached the file. Results are
 * checked by parsing the WAV header, by converting to 16-bit and running the voice detector, and
 * by the interruption signal and failure reason when the microphone is removed, the disk fills or
 * the recordings folder cannot be made. Volume raising and first-sample timing are tested too.
 */
#include "app/audio/audio_converter.h"
#include "app/audio/level_stream.h"
#include "app/audio/pactl_input_volume.h"
#include "app/audio/pulse_audio_capture.h"
#include "app/audio/recording_service.h"
#include "app/audio/voice_detector.h"
#include "app/audio/volume_controller.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "app/audio/sound_file.h"
#include "pulse_test_support.h"
#include "support/coro.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

class RecorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a fresh preferences file in its own temporary folder.
        platform::Preferences::setInstance(std::make_unique<platform::Preferences>(dir.filePath("prefs.json")));
        runTask(manager.refreshAvailableDevices());
        // testMicrophone waits up to 30 s for the server's listing; if the assertion fails, SetUp
        // fails and the test body does not run.
        microphone = pulsetest::testMicrophone(manager);
        ASSERT_TRUE(microphone.has_value());
    }

    // Records the test microphone while `play` (a WAV file, or nothing) is
    // played into the test sink; answers the recording's path.
    QString record(const QString &play)
    {
        QList<double> levels;
        const auto path = runTask(service.startRecording(microphone));
        EXPECT_TRUE(path.has_value());
        if (!path)
            return {};
        QObject::connect(service.amplitudeStream(), &LevelStream::value, [&](double level) { levels.append(level); });
        // Playback starts only once samples flow, since anything played earlier would be missed.
        EXPECT_TRUE(samplesFlow());
        if (!play.isEmpty()) {
            EXPECT_EQ(pulsetest::run("paplay", {"-d", "test_sink", play}).exitCode, 0);
            // paplay can finish before its last audio reaches the file, so tailRecorded waits for
            // it.
            EXPECT_TRUE(tailRecorded(*path));
        } else {
            // Without a file, two seconds of whatever the sink carries are recorded.
            QTest::qWait(2000);
        }
        // stopRecording must answer the same path that startRecording gave.
        EXPECT_EQ(runTask(service.stopRecording()), path);
        // Waiting for the volume controller lets its restoring of the microphone level finish
        // before the next step.
        runTask(volume.waitUntilIdle());
        lastLevels = levels;
        return *path;
    }

    QString make(const QString &program, const QStringList &arguments, const QString &name)
    {
        const QString path = dir.filePath(name);
        // Every "OUT" argument becomes the output path, so each tool can name its file wherever
        // its own syntax puts it.
        EXPECT_EQ(pulsetest::run(program, QStringList(arguments).replaceInStrings("OUT", path)).exitCode, 0);
        return path;
    }

    bool speechIn(const QString &recording)
    {
        // The voice detector gets a 16-bit copy, written beside the recording's name with a _pcm16
        // suffix.
        const QString copy = dir.filePath(QFileInfo(recording).completeBaseName() + "_pcm16.wav");
        EXPECT_EQ(runTask(AudioResampler::convertFloat32ToInt16File(recording, copy)), copy);
        return runTask(hasSpeech(copy));
    }

    QString speech()
    {
        return make("espeak-ng", {"-w", "OUT", "Please write down what I am saying into the document now."},
                    "speech.wav");
    }

    static int64_t framesIn(const QString &recording) { return SoundFile::openForReading(recording).frames(); }

    // What is played before the recording's samples flow is never heard.
    bool samplesFlow()
    {
        return QTest::qWaitFor([&] { return capture.firstSamplesTime().has_value(); }, 30000);
    }

    // Half a second more of samples than when the player ended: the last of
    // what it played has come through the sink's monitor into the recording.
    static bool tailRecorded(const QString &recording)
    {
        const auto bytes = [&] { return QFileInfo(recording).size(); };
        const qint64 atEnd = bytes();
        // Half a second of 4-byte floats, e.g. at 16000 Hz: 16000 × 4 / 2 = 32000 bytes more than
        // when playback ended.
        return QTest::qWaitFor([&] { return bytes() >= atEnd + AudioCapture::sampleRate * qint64(sizeof(float)) / 2; },
                               30000);
    }

    QTemporaryDir dir;
    PulseAudioCapture capture;
    InputDeviceManager manager{capture};
    VolumeController volume{nullptr, std::make_unique<PactlInputVolume>()};
    // Members are built in declaration order, so capture exists before the manager, the volume
    // controller and the service that are given it.
    RecordingService service{capture, volume, platform::Clock::system()};
    std::optional<AudioDevice> microphone;
    QList<double> lastLevels;
};

}

TEST_F(RecorderTest, RecordsSpokenWordsIntoAValidFloatWavThatHoldsSpeech)
{
    const QString recording = record(speech());
    ASSERT_FALSE(recording.isEmpty());
    EXPECT_TRUE(QFileInfo(recording).fileName().startsWith("recording_"));

    QFile file(recording);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The fixed offsets assume the fmt chunk directly follows the 12-byte RIFF header, as in the
    // standard layout.
    auto le32 = [&](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    auto le16 = [&](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    ASSERT_EQ(bytes.left(4), "RIFF");
    // The RIFF size counts every byte after its first 8.
    EXPECT_EQ(le32(4), quint32(bytes.size() - 8));
    EXPECT_EQ(le16(20), 3);        // IEEE float
    EXPECT_EQ(le16(22), 1);        // mono
    EXPECT_EQ(le32(24), 16000u);   // 16 kHz
    EXPECT_EQ(le16(34), 32);       // 32-bit
    // The data chunk is found by searching, so other chunks before it do not shift the check.
    const int data = bytes.indexOf("data");
    ASSERT_GT(data, 0);
    // The data size must equal the rest of the file after the chunk's 8-byte header.
    EXPECT_EQ(le32(data + 4), quint32(bytes.size() - data - 8));
    EXPECT_GT(le32(data + 4), 16000u * 4);  // more than a second

    EXPECT_TRUE(speechIn(recording));
    EXPECT_FALSE(lastLevels.isEmpty());
    // A peak above 0.3 shows the level stream followed the speech, not just background noise.
    EXPECT_GT(*std::max_element(lastLevels.begin(), lastLevels.end()), 0.3);
}

TEST_F(RecorderTest, SilenceAndLowNoiseHoldNoSpeech)
{
    // Two seconds of silence, and then white noise at volume 0.003, must both fail the voice
    // detector.
    EXPECT_FALSE(speechIn(record({})));
    const QString noise = make("sox", {"-n", "-r", "16000", "-c", "1", "OUT", "synth", "2", "whitenoise", "vol", "0.003"},
                               "noise.wav");
    EXPECT_FALSE(speechIn(record(noise)));
}

TEST_F(RecorderTest, RecordingRaisesTheMicrophoneAndPutsItBack)
{
    // Starting at 55 %, the recording must raise the microphone to 100 %, and stopping must put it
    // back to 55 %.
    pulsetest::setSourceVolumePercent("test_mic", 55);
    const auto path = runTask(service.startRecording(microphone));
    ASSERT_TRUE(path.has_value());
    runTask(volume.waitUntilIdle());
    EXPECT_EQ(pulsetest::sourceVolumePercent("test_mic"), 100);
    runTask(service.stopRecording());
    runTask(volume.waitUntilIdle());
    EXPECT_EQ(pulsetest::sourceVolumePercent("test_mic"), 55);
    // Resets the level to 100 % so later tests start from the same volume.
    pulsetest::setSourceVolumePercent("test_mic", 100);
}

TEST_F(RecorderTest, EachRecordingTimesItsFirstSamplesWhereTheyArrive)
{
    std::optional<std::chrono::steady_clock::time_point> previous;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // No time is held between recordings: stopping clears it, and the final check confirms
        // this.
        EXPECT_FALSE(capture.firstSamplesTime().has_value());
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(runTask(service.startRecording(microphone)).has_value());
        ASSERT_TRUE(samplesFlow());
        const auto first = *capture.firstSamplesTime();
        // The time must not come before the start and must advance across rounds, so it is taken
        // anew for each recording.
        EXPECT_GE(first, started);
        if (previous)
            EXPECT_GT(first, *previous);
        // Later samples leave the time of the first alone.
        QTest::qWait(200);
        EXPECT_EQ(capture.firstSamplesTime(), first);
        ASSERT_TRUE(runTask(service.stopRecording()).has_value());
        runTask(volume.waitUntilIdle());
        previous = first;
    }
    EXPECT_FALSE(capture.firstSamplesTime().has_value());
}

namespace {

// Counts the sound server's failing reads that Qt reports, while it lives.
class PeekFailureCount
{
public:
    // Installs its handler and keeps the previous one, which still receives every other message;
    // the destructor puts it back. The count is static and never reset, so it adds up across the
    // process.
    PeekFailureCount() { s_previous = qInstallMessageHandler(&PeekFailureCount::handle); }
    ~PeekFailureCount() { qInstallMessageHandler(s_previous); }
    static int count() { return s_count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Messages that mention pa_stream_peek are counted and not passed on.
        if (message.contains(QLatin1String("pa_stream_peek")))
            ++s_count;
        else if (s_previous)
            s_previous(type, context, message);
    }
    static inline int s_count = 0;
    static inline QtMessageHandler s_previous = nullptr;
};

}

TEST_F(RecorderTest, AMicrophoneRemovedDuringARecordingEndsItAndKeepsWhatWasRecorded)
{
    const QString words = speech();
    // A microphone of its own, so that removing it leaves test_mic to other tests.
    const pulsetest::ProgramResult loaded =
        pulsetest::run("pactl", {"load-module", "module-virtual-source", "source_name=lost_mic", "master=test_sink.monitor"});
    ASSERT_EQ(loaded.exitCode, 0);
    // load-module prints the new module's index, which unload-module needs later.
    const QString module = loaded.output.trimmed();
    std::optional<AudioDevice> lostMic;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The list is refreshed on every poll because the new source may only appear after an
            // earlier refresh.
            runTask(manager.refreshAvailableDevices());
            for (const AudioDevice &device : manager.availableDevices())
                if (device.label.contains(QLatin1String("lost_mic")))
                    lostMic = device;
            return lostMic.has_value();
        },
        30000));

    // Counting starts before the recording, so every failing read during it is seen.
    const PeekFailureCount peeks;
    QSignalSpy interrupted(&service, &RecordingService::recordingInterrupted);
    const std::optional<QString> path = runTask(service.startRecording(lostMic));
    ASSERT_TRUE(path.has_value());
    ASSERT_TRUE(samplesFlow());
    EXPECT_EQ(pulsetest::run("paplay", {"-d", "test_sink", words}).exitCode, 0);
    EXPECT_TRUE(tailRecorded(*path));
    // Unloading the module removes the source in the middle of the recording.
    ASSERT_EQ(pulsetest::run("pactl", {"unload-module", module}).exitCode, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return interrupted.count() == 1; }, 30000)) << "the recording went on";
    EXPECT_EQ(service.failure(), RecordingFailure::microphoneLost);
    EXPECT_FALSE(service.isRecording());
    EXPECT_FALSE(capture.isRunning());
    // The failing reads end with the recording instead of running on.
    QTest::qWait(1000);
    // Fewer than 50 failing reads in that second means reading stopped with the recording rather
    // than repeating.
    EXPECT_LT(PeekFailureCount::count(), 50);

    // Even after an interruption, stopRecording answers the recording's path.
    EXPECT_EQ(runTask(service.stopRecording()), path);
    runTask(volume.waitUntilIdle());
    EXPECT_TRUE(speechIn(*path)) << "what was said before the microphone went is kept";
}

TEST_F(RecorderTest, AFullDiskEndsTheRecordingAndKeepsWhatWasWritten)
{
    const QString words = speech();
    QSignalSpy interrupted(&service, &RecordingService::recordingInterrupted);
    std::optional<QString> path;
    {
        // Room for about two seconds of samples.
        const testsupport::FileSizeLimit limit(2 * AudioCapture::sampleRate * sizeof(float));
        path = runTask(service.startRecording(microphone));
        ASSERT_TRUE(path.has_value());
        ASSERT_TRUE(samplesFlow());
        EXPECT_EQ(pulsetest::run("paplay", {"-d", "test_sink", words}).exitCode, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return interrupted.count() == 1; }, 30000)) << "the recording went on";
    }
    EXPECT_EQ(service.failure(), RecordingFailure::fileNotWritable);
    EXPECT_FALSE(capture.isRunning());
    EXPECT_EQ(runTask(service.stopRecording()), path);
    runTask(volume.waitUntilIdle());
    // More than sampleRate frames means over a second of audio survived the failure.
    EXPECT_GT(framesIn(*path), AudioCapture::sampleRate) << "what was written stays readable";
    EXPECT_TRUE(speechIn(*path));
}

TEST_F(RecorderTest, ARecordingsFolderThatCannotBeMadeSaysSo)
{
    // Where the recordings folder would go, a file stands in the way.
    QTemporaryDir runtime;
    // A plain file takes the recordings folder's name, so the folder cannot be created.
    QFile blocker(runtime.filePath("murmelo"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const std::optional<QString> path = runTask(service.startRecording(microphone));
    // The variable is put back right after the call, so later code sees the real value.
    qputenv("XDG_RUNTIME_DIR", before);
    // No path is answered, and no recording or capture is left running.
    EXPECT_EQ(path, std::nullopt);
    EXPECT_EQ(service.failure(), RecordingFailure::fileNotWritable);
    EXPECT_FALSE(service.isRecording());
    EXPECT_FALSE(capture.isRunning());
}
