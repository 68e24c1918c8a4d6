// Stored choices keep a device's number and label as Qt Multimedia's list gave
// them; the recorder's own list of the sound server's sources numbers and
// names the devices the same way.
#include "app/audio/pulse_audio_capture.h"
#include "pulse_test_support.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <gtest/gtest.h>

TEST(DeviceNumbers, AreThoseQtMultimediaGave)
{
    REQUIRE_TEST_SERVICES();
    PulseAudioCapture capture;
    const QList<CaptureDevice> devices = capture.listDevices();
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    ASSERT_EQ(devices.size(), inputs.size());
    ASSERT_FALSE(devices.isEmpty());
    for (int i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(devices[i].number, i);
        EXPECT_EQ(devices[i].name, inputs[i].description());
        EXPECT_EQ(devices[i].source, QString::fromUtf8(inputs[i].id()));
    }
}
