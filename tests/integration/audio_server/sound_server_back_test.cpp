// The sound server going away and coming back while Murmelo runs: a recording
// started meanwhile fails as no sound server, and the next one records from the
// server that is there again. Its own program, so that nothing in it has
// reached the test services' PulseAudio before; its own PulseAudio, so that
// stopping it disturbs no other test.
#include "app/audio/pulse_audio_capture.h"
#include "private_sound_server.h"
#include "support/coro.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using audioserver::PrivateSoundServer;

TEST(SoundServerBack, TheNextRecordingUsesTheServerThatCameBack)
{
    if (!PrivateSoundServer::available())
        GTEST_SKIP() << "needs PulseAudio";
    QTemporaryDir dir;
    PrivateSoundServer server(dir.filePath(QStringLiteral("pulse")));
    ASSERT_TRUE(server.start());

    PulseAudioCapture capture;
    const auto records = [&](const QString &name) {
        try {
            runTask(capture.start(AudioCapture::defaultDevice, dir.filePath(name)));
        } catch (const InputDeviceException &failure) {
            ADD_FAILURE() << failure.text().toStdString();
            return false;
        }
        const bool samples = QTest::qWaitFor([&] { return capture.firstSamplesTime().has_value(); }, 10000);
        capture.stop();
        return samples;
    };
    ASSERT_TRUE(records(QStringLiteral("before.wav")));

    server.stop();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            try {
                capture.listDevices();
                return false;
            } catch (const SoundServerException &) {
                return true;
            }
        },
        10000));
    EXPECT_THROW(runTask(capture.start(AudioCapture::defaultDevice, dir.filePath(QStringLiteral("down.wav")))),
                 SoundServerException);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("down.wav"))));

    ASSERT_TRUE(server.start());
    EXPECT_TRUE(records(QStringLiteral("after.wav"))) << "the server that came back is not used";
}
