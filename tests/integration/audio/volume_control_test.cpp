/*
 * With no host (nullptr) and a PactlInputVolume backend, VolumeController is checked against the
 * PulseAudio source test_mic. The pulsetest helpers set and read that source's volume in percent,
 * while the controller reports it as a fraction. One test raises the source to full and puts the
 * earlier volume back, once for the chosen device and once for no device. The other test reads the
 * volume, and each test leaves test_mic at 100 percent for whatever runs next.
 */
#include "app/audio/pactl_input_volume.h"
#include "app/audio/pulse_audio_capture.h"
#include "app/audio/volume_controller.h"
#include "pulse_test_support.h"
#include "support/coro.h"

#include <gtest/gtest.h>

// With no host serving the volume channel, the controller raises and restores
// the chosen PulseAudio source through pactl.
TEST(VolumeControlThroughPulseAudio, RaisesTheChosenSourceAndPutsItBack)
{
    PulseAudioCapture capture;
    InputDeviceManager manager(capture);
    runTask(manager.refreshAvailableDevices());
    const std::optional<AudioDevice> microphone = pulsetest::testMicrophone(manager);
    ASSERT_TRUE(microphone.has_value());

    // The chosen device by its label, and the default source (test_mic as well).
    for (const std::optional<AudioDevice> &device : {microphone, std::optional<AudioDevice>()}) {
        pulsetest::setSourceVolumePercent("test_mic", 40);
        VolumeController controller(nullptr, std::make_unique<PactlInputVolume>());

        runTask(controller.setInputVolumeMax(device));
        runTask(controller.waitUntilIdle());
        // value_or(-1) turns a missing saved volume into a failed comparison; the 40 percent set
        // above is saved as 0.4.
        EXPECT_DOUBLE_EQ(controller.savedVolume().value_or(-1), 0.4);
        EXPECT_EQ(pulsetest::sourceVolumePercent("test_mic"), 100);

        runTask(controller.restoreInputVolume(device));
        runTask(controller.waitUntilIdle());
        EXPECT_EQ(pulsetest::sourceVolumePercent("test_mic"), 40);
    }
    pulsetest::setSourceVolumePercent("test_mic", 100);
}

TEST(VolumeControlThroughPulseAudio, ReadsTheSourcesVolume)
{
    pulsetest::setSourceVolumePercent("test_mic", 65);
    VolumeController controller(nullptr, std::make_unique<PactlInputVolume>());
    EXPECT_DOUBLE_EQ(runTask(controller.getInputVolume(std::nullopt)), 0.65);
    pulsetest::setSourceVolumePercent("test_mic", 100);
}
