// The sound server going away and coming back while Murmelo runs: a recording
// started meanwhile fails as no microphone, and the next one records from the
// server that is there again. Its own program, so that nothing in it has
// reached the test services' PulseAudio before; its own PulseAudio, so that
// stopping it disturbs no other test.
#include "app/audio/qt_audio_capture.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// A PulseAudio daemon of this test with a microphone that records a null
// sink, as the test services have, listening on one socket across restarts.
class PrivateSoundServer
{
public:
    explicit PrivateSoundServer(QString folder) : m_folder(std::move(folder)) { QDir().mkpath(m_folder); }
    ~PrivateSoundServer() { stop(); }

    QString socket() const { return m_folder + QStringLiteral("/native"); }

    bool start()
    {
        const int status = QProcess::execute(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("--daemonize=yes"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--system=false"),
             QStringLiteral("-n"), QStringLiteral("--disallow-exit"),
             QStringLiteral("--load=module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket()),
             QStringLiteral("--load=module-null-sink sink_name=private_sink"),
             QStringLiteral("--load=module-virtual-source source_name=private_mic master=private_sink.monitor"),
             QStringLiteral("--log-target=file:%1/pulse.log").arg(m_folder)});
        if (status != 0 || !QTest::qWaitFor([this] { return QFileInfo::exists(socket()); }, 10000))
            return false;
        QProcess pactl;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket());
        pactl.setProcessEnvironment(environment);
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("private_mic")});
        if (!pactl.waitForFinished(10000) || pactl.exitCode() != 0)
            return false;
        QFile pidFile(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pulse/pid"));
        if (!pidFile.open(QIODevice::ReadOnly))
            return false;
        m_pid = pidFile.readAll().trimmed().toInt();
        return m_pid > 0;
    }

    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        static_cast<void>(
            QTest::qWaitFor([this] { return ::kill(m_pid, 0) != 0 && !QFileInfo::exists(socket()); }, 10000));
        m_pid = 0;
    }

private:
    QString m_folder;
    int m_pid = 0;
};

}

TEST(SoundServerBack, TheNextRecordingUsesTheServerThatCameBack)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        GTEST_SKIP() << "needs PulseAudio";
    QTemporaryDir dir;
    PrivateSoundServer server(dir.filePath(QStringLiteral("pulse")));
    ASSERT_TRUE(server.start());
    const QByteArray servicesServer = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(server.socket()));

    QtAudioCapture capture;
    const auto records = [&](const QString &name) {
        try {
            capture.start(AudioCapture::defaultDevice, dir.filePath(name));
        } catch (const InputDeviceException &failure) {
            ADD_FAILURE() << failure.text().toStdString();
            return false;
        }
        const bool samples = QTest::qWaitFor([&] { return capture.firstSamplesTime().has_value(); }, 10000);
        capture.stop();
        return samples;
    };
    ASSERT_TRUE(records(QStringLiteral("before.wav")));

    testsupport::LogCapture log;
    server.stop();
    // Qt's own engine tries once to reach the server again, and finds none.
    static_cast<void>(QTest::qWaitFor(
        [&] { return log.lines.join('\n').contains(QLatin1String("pa_context_connect() failed")); }, 10000));
    EXPECT_THROW(capture.start(AudioCapture::defaultDevice, dir.filePath(QStringLiteral("down.wav"))),
                 InputDeviceException);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("down.wav"))));

    ASSERT_TRUE(server.start());
    EXPECT_TRUE(records(QStringLiteral("after.wav"))) << "the server that came back is not used";

    server.stop();
    qputenv("PULSE_SERVER", servicesServer);
}
