#pragma once

#include "app/audio/audio_device.h"
#include "app/audio/input_device_manager.h"

#include <QProcess>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

// Helpers for tests against the test services' PulseAudio: the null sink
// "test_sink" and the virtual microphone "test_mic" that records from it.
namespace pulsetest {

struct ProgramResult
{
    int exitCode = -1;
    QString output;
};

// Runs a program to its end while the event loop keeps turning.
inline ProgramResult run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return {};
    if (process.state() != QProcess::NotRunning)
        finished.wait(60000);
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput())};
}

// The test microphone as the device manager lists it, once the sound
// server's first listing came (it comes a moment after the recorder starts).
inline std::optional<AudioDevice> testMicrophone(InputDeviceManager &manager)
{
    std::optional<AudioDevice> found;
    QTest::qWaitFor(
        [&] {
            for (const AudioDevice &device : manager.availableDevices())
                if (device.label.contains(QLatin1String("test_mic")))
                    found = device;
            return found.has_value();
        },
        30000);
    return found;
}

inline int sourceVolumePercent(const QString &source)
{
    const ProgramResult result = run(QStringLiteral("pactl"), {QStringLiteral("--"), QStringLiteral("get-source-volume"), source});
    const qsizetype percent = result.output.indexOf(QLatin1Char('%'));
    if (result.exitCode != 0 || percent < 0)
        return -1;
    qsizetype start = percent;
    while (start > 0 && result.output[start - 1].isDigit())
        --start;
    return result.output.mid(start, percent - start).toInt();
}

inline void setSourceVolumePercent(const QString &source, int percent)
{
    run(QStringLiteral("pactl"), {QStringLiteral("--"), QStringLiteral("set-source-volume"), source, QString::number(percent) + "%"});
}

}
