/*
 * Drives the volume-control plugin through its host channel, with a fake input-volume backend
 * whose State the tests change between calls. Each call goes from the test client over the
 * engine's messenger to the plugin. The plugin picks a device by name or falls back to the
 * default, then reads or writes through the backend and logs what it did. The tests check the
 * answers, the backend's stored volumes and the exact log lines, the error answer for a missing
 * volume, and that a slow backend does not hold up the event loop.
 */
#include "fake_host_backends.h"
#include "host/volume_control_plugin.h"
#include "platform/detached.h"
#include "platform/engine.h"
#include "platform/platform_exception.h"
#include "support/host_channel_client.h"
#include "support/log_capture.h"

#include <QTest>
#include <QTimer>
#include <atomic>
#include <future>
#include <gtest/gtest.h>

namespace {

using host::InputDevice;
using host::VolumeControlPlugin;
using platform::ValueMap;

TEST(VolumeDeviceMatching, PrefersAnExactNameAndMatchesNothingForAnEmptyOne)
{
    // Device b has an empty name and d a short one, so the cases show that an empty request
    // matches neither and that a request may contain a device's name rather than the other way
    // round.
    const QList<InputDevice> devices{{"a", "USB Microphone Pro"}, {"b", ""}, {"c", "USB Microphone"}, {"d", "Mic"}};
    struct Case
    {
        const char *requested;
        const char *expected;
    };
    // 'USB Microphone' is the start of a's name as well as c's exact name, so expecting c shows
    // that an exact match beats an earlier partial one.
    const Case cases[] = {
        {"USB Microphone", "c"},     // exact, although an earlier name contains it
        {"USB Microphone P", "a"},   // the beginning of a longer name
        {"Headset Mic (left)", "d"}, // the request contains the device's name
        {"Webcam", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.requested);
        const std::optional<InputDevice> found = VolumeControlPlugin::matchDevice(devices, QString::fromUtf8(c.requested));
        if (c.expected)
            EXPECT_EQ(found.value_or(InputDevice{}).id, QString::fromUtf8(c.expected));
        else
            EXPECT_FALSE(found.has_value());
    }
}

class VolumeControlPluginTest : public ::testing::Test
{
protected:
    // The default device is builtin, so calls without a usable deviceName act on builtin's 0.5,
    // and a request naming the USB device acts on 0.25.
    VolumeControlPluginTest()
    {
        inputs.devices = {{"usb", "USB Microphone"}, {"builtin", "Built-in Microphone"}};
        inputs.defaultDevice = InputDevice{"builtin", "Built-in Microphone"};
        inputs.volumes = {{"usb", 0.25f}, {"builtin", 0.5f}};
    }

    platform::Value call(const QString &method, const platform::Value &arguments)
    {
        return app.call(method, arguments);
    }

    // Members are built in declaration order: the engine must exist before the plugin and the
    // client take its messenger, and inputs before the fake that is handed it.
    platform::Engine engine{0, {}};
    // Tests change readOutcome, writeOutcome, defaultDevice and beforeAnswer after construction
    // and the plugin's answers follow, so the fake works from this same State.
    hostfakes::FakeInputVolume::State inputs;
    VolumeControlPlugin plugin{engine.messenger(), std::make_unique<hostfakes::FakeInputVolume>(inputs)};
    testsupport::HostChannelClient app{QStringLiteral("com.murmelo/volume_control"), engine.messenger()};
    testsupport::LogCapture log;
};

TEST_F(VolumeControlPluginTest, SetsTheNamedOrDefaultDeviceClampedAndSaysSo)
{
    // 1.7 is clamped to 1.0 and -0.2 to 0.0 before the write. A deviceName that is not a string
    // (7) and an unknown name ('Webcam') both fall back to the default device, and only the
    // unknown name adds a log line.
    EXPECT_TRUE(call("setInputVolume", ValueMap{{"volume", 1.7}, {"deviceName", "USB Microphone"}}).toBool());
    EXPECT_FLOAT_EQ(inputs.volumes["usb"], 1.0f);
    EXPECT_TRUE(call("setInputVolume", ValueMap{{"volume", -0.2}}).toBool());
    EXPECT_FLOAT_EQ(inputs.volumes["builtin"], 0.0f);
    EXPECT_TRUE(call("setInputVolume", ValueMap{{"volume", 0.3}, {"deviceName", 7}}).toBool());
    EXPECT_FLOAT_EQ(inputs.volumes["builtin"], 0.3f);
    EXPECT_TRUE(call("setInputVolume", ValueMap{{"volume", 1}, {"deviceName", "Webcam"}}).toBool());
    EXPECT_EQ(log.lines, (QStringList{"VolumeControl: Set volume to 1.0 for device 'USB Microphone'",
                                      "VolumeControl: Set volume to 0.0 for device 'Built-in Microphone'",
                                      "VolumeControl: Set volume to 0.3 for device 'Built-in Microphone'",
                                      "VolumeControl: Device 'Webcam' not found, using default input device",
                                      "VolumeControl: Set volume to 1.0 for device 'Built-in Microphone'"}));
}

TEST_F(VolumeControlPluginTest, AVolumeThatIsNoNumberIsAnArgumentError)
{
    // A null value, an empty map, a non-numeric volume and a bare number that is not a map all
    // give the same INVALID_ARGS answer with no details.
    for (const platform::Value &arguments : {platform::Value(), platform::Value(ValueMap{}),
                                             platform::Value(ValueMap{{"volume", "loud"}}), platform::Value(0.5)}) {
        try {
            call("setInputVolume", arguments);
            ADD_FAILURE() << "expected an error answer";
        } catch (const platform::PlatformException &error) {
            EXPECT_EQ(error.code, "INVALID_ARGS");
            EXPECT_EQ(error.message, "Missing volume parameter");
            EXPECT_FALSE(error.details.isValid());
        }
    }
    // An unknown method is answered as not implemented rather than as an argument error.
    EXPECT_THROW(call("mute", {}), platform::NotImplementedException);
}

TEST_F(VolumeControlPluginTest, ReadsTheVolumeOrNullWithTheReason)
{
    EXPECT_DOUBLE_EQ(call("getInputVolume", {}).toDouble(), 0.5);
    // 'USB' is only the beginning of 'USB Microphone', so the prefix rule picks the usb device.
    EXPECT_DOUBLE_EQ(call("getInputVolume", ValueMap{{"deviceName", "USB"}}).toDouble(), 0.25);

    // Each failure answers null rather than throwing, and only the log tells the three reasons
    // apart; the last case has no default device at all.
    inputs.readOutcome = host::VolumeReading::Outcome::Failed;
    EXPECT_TRUE(call("getInputVolume", {}).isNull());
    inputs.readOutcome = host::VolumeReading::Outcome::Unsupported;
    EXPECT_TRUE(call("getInputVolume", {}).isNull());
    inputs.defaultDevice.reset();
    EXPECT_TRUE(call("getInputVolume", {}).isNull());
    EXPECT_EQ(log.lines, (QStringList{"VolumeControl: Got volume 0.5 for device 'Built-in Microphone'",
                                      "VolumeControl: Got volume 0.25 for device 'USB Microphone'",
                                      "VolumeControl: Failed to get volume, status: -5",
                                      "VolumeControl: Device does not support volume property",
                                      "VolumeControl: No input device found"}));
}

TEST_F(VolumeControlPluginTest, AFailedWriteAnswersFalseWithTheReason)
{
    const host::VolumeWriteOutcome outcomes[] = {host::VolumeWriteOutcome::Unsupported,
                                                 host::VolumeWriteOutcome::NotSettable,
                                                 host::VolumeWriteOutcome::Failed};
    for (const host::VolumeWriteOutcome outcome : outcomes) {
        inputs.writeOutcome = outcome;
        EXPECT_FALSE(call("setInputVolume", ValueMap{{"volume", 0.8}}).toBool());
    }
    inputs.defaultDevice.reset();
    EXPECT_FALSE(call("setInputVolume", ValueMap{{"volume", 0.8}}).toBool());
    EXPECT_EQ(log.lines, (QStringList{"VolumeControl: Device does not support volume control",
                                      "VolumeControl: Volume property is not settable",
                                      "VolumeControl: Failed to set volume, status: -5",
                                      "VolumeControl: No input device found"}));
    // None of the failed writes reached the stored volume, which keeps builtin's starting 0.5.
    EXPECT_FLOAT_EQ(inputs.volumes["builtin"], 0.5f);
}

TEST_F(VolumeControlPluginTest, ABackendWaitingOnTheSoundServerHoldsUpNothingElse)
{
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> heldUp{false};
    inputs.beforeAnswer = [released, &heldUp] {
        // Whoever waits here for the release keeps the release from coming.
        if (released.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            heldUp = true;
    };
    std::optional<platform::Value> answer;
    platform::startDetached(
        [](platform::BinaryMessenger *messenger, std::optional<platform::Value> *answer) -> QCoro::Task<> {
            platform::MethodChannel channel(QStringLiteral("com.murmelo/volume_control"), messenger);
            auto reading = channel.invokeMethod(QStringLiteral("getInputVolume"));
            answer->emplace(co_await reading);
        }(engine.messenger(), &answer),
        QStringLiteral("Reading the volume"));

    // The 20 ms timer can fire only if the event loop keeps turning while the backend waits. If
    // the wait held the UI thread, the release below could not run within the ten seconds and
    // heldUp would be set.
    bool ticked = false;
    QTimer::singleShot(20, [&] { ticked = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticked; }, 20000));
    // The backend is still held, so no answer can have arrived yet.
    EXPECT_FALSE(answer.has_value());
    release.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 20000));
    EXPECT_FALSE(heldUp) << "the UI thread waited on the backend";
    EXPECT_DOUBLE_EQ(answer->toDouble(), 0.5);
    // The hook captures the local heldUp by reference, so it is cleared before the test's locals
    // go away.
    inputs.beforeAnswer = nullptr;
}

}
