/*
 * Checks the host's volume control plug-in on the test services' PulseAudio, called as the app
 * calls it through a channel client on the engine's messenger. SetUp looks up the test microphone
 * through an input device manager and keeps its label, which the tests pass as the device name.
 * The source's percent is set and read with the test helpers, and TearDown puts test_mic back at
 * 100 so that no volume carries into the next test.
 */
#include "app/audio/pactl_input_volume.h"
#include "app/audio/pulse_audio_capture.h"
#include "app/audio/volume_controller.h"
#include "host/linux/pulse_input_volume.h"
#include "host/volume_control_plugin.h"
#include "integration/audio/pulse_test_support.h"
#include "platform/engine.h"
#include "platform/platform_exception.h"
#include "support/host_channel_client.h"
#include "support/log_capture.h"

namespace {

using platform::ValueMap;

// The volume plug-in on the test services' PulseAudio: the virtual microphone
// "test_mic" is the default source; the null sink's monitor is no input.
class VolumeOnPulseAudio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InputDeviceManager manager(capture);
        runTask(manager.refreshAvailableDevices());
        const std::optional<AudioDevice> microphone = pulsetest::testMicrophone(manager);
        ASSERT_TRUE(microphone.has_value());
        label = microphone->label;
    }
    void TearDown() override { pulsetest::setSourceVolumePercent("test_mic", 100); }

    PulseAudioCapture capture;
    QString label;
    // The engine must stay declared before the plug-in and the client: members are built in
    // declaration order, and both take its messenger when they are built.
    platform::Engine engine{0, {}};
    host::VolumeControlPlugin plugin{engine.messenger(), std::make_unique<host::PulseInputVolume>()};
    testsupport::HostChannelClient app{QStringLiteral("com.murmelo/volume_control"), engine.messenger()};
};

TEST_F(VolumeOnPulseAudio, SetsAndReadsTheSourceTheAppNames)
{
    pulsetest::setSourceVolumePercent("test_mic", 40);
    EXPECT_NEAR(app.call("getInputVolume", ValueMap{{"deviceName", label}}).toDouble(), 0.4, 0.001);
    // Without a device name the default source is read, which is test_mic here, so both calls see
    // 40 percent.
    EXPECT_NEAR(app.call("getInputVolume").toDouble(), 0.4, 0.001);

    EXPECT_EQ(app.call("setInputVolume", ValueMap{{"volume", 1.0}, {"deviceName", label}}), platform::Value(true));
    EXPECT_EQ(pulsetest::sourceVolumePercent("test_mic"), 100);
    EXPECT_EQ(app.call("setInputVolume", ValueMap{{"volume", 0.65}}), platform::Value(true));
    EXPECT_EQ(pulsetest::sourceVolumePercent("test_mic"), 65);
    // A volume of 7 is accepted, and the source ends at 100 percent, not above.
    EXPECT_EQ(app.call("setInputVolume", ValueMap{{"volume", 7}}), platform::Value(true));
    EXPECT_EQ(pulsetest::sourceVolumePercent("test_mic"), 100);
}

TEST_F(VolumeOnPulseAudio, AnOutputsMonitorIsNoInputAndMalformedCallsGetErrors)
{
    const QList<host::InputDevice> inputs = host::PulseInputVolume().inputDevices();
    QStringList ids;
    for (const host::InputDevice &input : inputs)
        ids.append(input.id);
    EXPECT_TRUE(ids.contains("test_mic")) << ids.join(' ').toStdString();
    EXPECT_FALSE(ids.contains("test_sink.monitor")) << ids.join(' ').toStdString();

    testsupport::LogCapture log;
    pulsetest::setSourceVolumePercent("test_mic", 30);
    // An unknown name falls back to the default source, so test_mic goes from 30 to 50 percent and
    // the fallback is logged.
    EXPECT_EQ(app.call("setInputVolume", ValueMap{{"volume", 0.5}, {"deviceName", "Studio Microphone"}}),
              platform::Value(true));
    EXPECT_EQ(pulsetest::sourceVolumePercent("test_mic"), 50);
    EXPECT_TRUE(log.lines.contains("VolumeControl: Device 'Studio Microphone' not found, using default input device"));

    for (const platform::Value &arguments : {platform::Value(), platform::Value(ValueMap{{"volume", "max"}})})
        EXPECT_THROW(app.call("setInputVolume", arguments), platform::PlatformException);
    // Neither throwing call changed the source.
    EXPECT_EQ(pulsetest::sourceVolumePercent("test_mic"), 50);
}

TEST_F(VolumeOnPulseAudio, TheAppsVolumeControllerGoesThroughTheHost)
{
    testsupport::LogCapture log;
    pulsetest::setSourceVolumePercent("test_mic", 35);
    VolumeController controller(engine.messenger(), std::make_unique<PactlInputVolume>());
    const AudioDevice microphone{label, label};
    // Raising to maximum and then restoring brings back the 35 percent set before, so the
    // controller keeps the volume it found.
    runTask(controller.setInputVolumeMax(microphone));
    // The volume is read only once the controller's work has finished.
    runTask(controller.waitUntilIdle());
    EXPECT_EQ(pulsetest::sourceVolumePercent("test_mic"), 100);
    runTask(controller.restoreInputVolume(microphone));
    runTask(controller.waitUntilIdle());
    EXPECT_EQ(pulsetest::sourceVolumePercent("test_mic"), 35);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("VolumeControl: Set volume to 1.0 for device '") + label + "'"));
}

}
