// Stored choices keep a device's number and label as earlier versions listed
// them: the sound server's sources in the server's own order, monitors of
// outputs left out, numbered from 0 and named by their descriptions. The
// recorder's list must number and name them the same way, or a stored choice
// would record from another microphone.
#include "app/audio/pulse_audio_capture.h"
#include "platform/exception.h"
#include "pulse_test_support.h"

#include <QProcessEnvironment>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct ServerSource
{
    int index = -1;
    QString name;
    QString description;
    bool monitor = false;
};

// The sources as pactl prints them, read apart from the recorder's own
// connection. English labels, and descriptions in UTF-8 (pactl's JSON form
// refuses non-ASCII descriptions).
QList<ServerSource> serverSources()
{
    QProcess pactl;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    pactl.setProcessEnvironment(environment);
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sources")});
    if (!pactl.waitForFinished(20000) || pactl.exitCode() != 0)
        return {};
    QList<ServerSource> sources;
    for (const QString &line : QString::fromUtf8(pactl.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Source #")))
            sources.append(ServerSource{line.mid(8).toInt()});
        else if (sources.isEmpty())
            continue;
        else if (line.startsWith(QLatin1String("\tName: ")))
            sources.last().name = line.mid(7);
        else if (line.startsWith(QLatin1String("\tDescription: ")))
            sources.last().description = line.mid(14);
        else if (line.startsWith(QLatin1String("\tMonitor of Sink: ")))
            sources.last().monitor = line.mid(18) != QLatin1String("n/a");
    }
    std::sort(sources.begin(), sources.end(), [](const auto &a, const auto &b) { return a.index < b.index; });
    return sources;
}

// Modules loaded into the test services' server for one test, unloaded after
// it, the last first.
class LoadedModules
{
public:
    ~LoadedModules()
    {
        for (auto module = m_modules.crbegin(); module != m_modules.crend(); ++module)
            pulsetest::run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), *module});
    }

    bool load(const QStringList &arguments)
    {
        const pulsetest::ProgramResult result = pulsetest::run(QStringLiteral("pactl"), QStringList{"load-module"} + arguments);
        if (result.exitCode != 0)
            return false;
        m_modules.append(result.output.trimmed());
        return true;
    }

private:
    QStringList m_modules;
};

QString describedAs(const QString &description)
{
    return QStringLiteral("source_properties=\"device.description='%1'\"").arg(description);
}

TEST(DeviceNumbers, AreTheServersSourcesInItsOrderWithoutMonitors)
{
    // A second output, whose monitor comes between the microphones, and two
    // microphones whose names sort against the order the server gave them.
    LoadedModules modules;
    ASSERT_TRUE(modules.load({"module-null-sink", "sink_name=numbers_sink"}));
    ASSERT_TRUE(modules.load({"module-virtual-source", "source_name=zeta_mic", "master=numbers_sink.monitor",
                              describedAs("Zeta Microphone")}));
    ASSERT_TRUE(modules.load({"module-virtual-source", "source_name=alpha_mic", "master=numbers_sink.monitor",
                              describedAs("Älpha Mikrofon")}));

    PulseAudioCapture capture;
    QList<CaptureDevice> devices;
    // The list follows the server: it may not be there yet, or not hold the
    // last microphone yet.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            try {
                devices = capture.listDevices().devices;
            } catch (const Exception &) {
                return false;
            }
            return std::any_of(devices.cbegin(), devices.cend(),
                               [](const CaptureDevice &device) { return device.source == QLatin1String("alpha_mic"); });
        },
        30000))
        << "the loaded microphones are not listed";

    // Loaded last, they come last, in the order they were loaded.
    ASSERT_GE(devices.size(), 3);
    const CaptureDevice &zeta = devices[devices.size() - 2];
    const CaptureDevice &alpha = devices.last();
    EXPECT_EQ(zeta.source.toStdString(), "zeta_mic");
    EXPECT_EQ(alpha.source.toStdString(), "alpha_mic");
    EXPECT_EQ(zeta.name.toStdString(), "Zeta Microphone");
    EXPECT_EQ(alpha.name.toStdString(), "Älpha Mikrofon");
    EXPECT_EQ(alpha.number, zeta.number + 1);

    QList<ServerSource> microphones = serverSources();
    microphones.removeIf([](const ServerSource &source) { return source.monitor; });
    ASSERT_EQ(devices.size(), microphones.size());
    for (int i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(microphones[i].name.toStdString());
        EXPECT_EQ(devices[i].number, i);
        EXPECT_EQ(devices[i].name.toStdString(), microphones[i].description.toStdString());
        EXPECT_EQ(devices[i].source.toStdString(), microphones[i].name.toStdString());
    }
}

}
