#include "app/audio/input_device_manager.h"
#include "app/audio/level_stream.h"
#include "app/audio/pactl_input_volume.h"
#include "app/audio/pulse_audio_capture.h"
#include "app/audio/recording_service.h"
#include "app/audio/volume_controller.h"
#include "app/hotkey/global_hotkey_listener.h"
#include "app/onboarding/setup/setup_step_state.h"
#include "integration/audio/pulse_test_support.h"
#include "platform/clock.h"
#include "support/coro.h"
#include "support/temp_preferences.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// The set-up step's level check on the test PulseAudio: the virtual microphone
// is listed and chosen, a tone played into it moves the level, and leaving the
// stage leaves no recording behind and the input volume as it was.
TEST(SetupLevelCheck, TheVirtualMicrophoneMovesTheLevelAndLeavesNothingBehind)
{
    testsupport::TempPreferences prefs;
    QTemporaryDir dir;
    PulseAudioCapture capture;
    InputDeviceManager devices{capture};
    VolumeController volume{nullptr, std::make_unique<PactlInputVolume>()};
    RecordingService recorder{capture, volume, platform::Clock::system()};
    MacOSHotkeyListener hotkeys{platform::Clock::system()};
    const int volumeBefore = pulsetest::sourceVolumePercent(QStringLiteral("test_mic"));

    SetupStepState state([] {}, [] {}, SetupStepState::Services{devices, recorder, hotkeys});
    state.start();
    ASSERT_SOON_WITHIN(!state.isLoadingDevices(), 30000);
    const std::optional<AudioDevice> microphone = pulsetest::testMicrophone(devices);
    ASSERT_TRUE(microphone.has_value());
    runTask(state.chooseDevice(microphone->id));
    ASSERT_TRUE(state.isListening());
    ASSERT_TRUE(recorder.currentPath().has_value());
    const QString recording = *recorder.currentPath();

    double loudest = 0;
    QObject::connect(&state, &SetupStepState::levelChanged, [&](double level) { loudest = qMax(loudest, level); });
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_EQ(pulsetest::run(QStringLiteral("sox"), {"-n", "-r", "16000", "-c", "1", tone, "synth", "1.5", "sine", "440", "vol", "0.5"})
                  .exitCode,
              0);
    // The tone is heard only once the recording's samples flow.
    ASSERT_SOON_WITHIN(capture.firstSamplesTime().has_value(), 30000);
    EXPECT_EQ(pulsetest::run(QStringLiteral("paplay"), {"-d", "test_sink", tone}).exitCode, 0);
    // The last of it reaches the level a moment after the player ends.
    ASSERT_SOON_WITHIN(loudest > 0.3, 30000) << "loudest level " << loudest;

    runTask(state.nextStage());
    ASSERT_SOON_WITHIN(!recorder.isRecording(), 30000);
    EXPECT_FALSE(QFileInfo::exists(recording));
    runTask(volume.waitUntilIdle());
    if (volumeBefore >= 0) {
        EXPECT_EQ(pulsetest::sourceVolumePercent(QStringLiteral("test_mic")), volumeBefore);
    }
}
