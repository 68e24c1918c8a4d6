// The sound server going away and coming back while Murmelo runs: a recording
// started meanwhile fails as no sound server, and the next one records from the
// server that is there again. Its own program, so that nothing in it has
// reached the test services' PulseAudio before; its own sound server, so that
// stopping it disturbs no other test.
#include "app/audio/pulse_audio_capture.h"
#include "support/wait_until.h"
#include "sound_server_test.h"
#include "support/coro.h"

#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SoundServerBack : public audioserver::SoundServerTest
{
};

}

TEST_P(SoundServerBack, TheNextRecordingUsesTheServerThatCameBack)
{
    PulseAudioCapture capture;
    const auto records = [&](const QString &name) {
        try {
            runTask(capture.start(AudioCapture::defaultDevice, dir.filePath(name)));
        } catch (const InputDeviceException &failure) {
            ADD_FAILURE() << failure.text().toStdString();
            return false;
        }
        const bool samples = QTest::qWaitFor([&] { return capture.firstSamplesTime().has_value(); }, soonLimitMs);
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

ON_EACH_SOUND_SERVER(SoundServerBack);
