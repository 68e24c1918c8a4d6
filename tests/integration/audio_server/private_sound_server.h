#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <csignal>
#include <optional>
#include <sys/types.h>
#include <utility>

namespace audioserver {

// A PulseAudio daemon of one test with a microphone that records a null sink,
// as the test services have, listening on one socket across restarts; while it
// lives, this process's own connections go to it.
class PrivateSoundServer
{
public:
    explicit PrivateSoundServer(QString folder) : m_folder(std::move(folder))
    {
        QDir().mkpath(m_folder);
        m_previousServer = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socket()));
    }
    ~PrivateSoundServer()
    {
        resume();
        stop();
        qputenv("PULSE_SERVER", m_previousServer);
    }

    static bool available() { return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty(); }

    QString socket() const { return m_folder + QStringLiteral("/native"); }

    bool start()
    {
        // A runtime folder of its own: the test services' daemon keeps its pid
        // file in the shared one and would turn a second daemon away.
        const QString runtime = m_folder + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess daemon;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        daemon.setProcessEnvironment(environment);
        daemon.start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("--daemonize=yes"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--system=false"),
             QStringLiteral("-n"), QStringLiteral("--disallow-exit"),
             QStringLiteral("--load=module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket()),
             QStringLiteral("--load=module-null-sink sink_name=private_sink"),
             QStringLiteral("--load=module-virtual-source source_name=private_mic master=private_sink.monitor"),
             QStringLiteral("--log-target=file:%1/pulse.log").arg(m_folder)});
        if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0
            || !QTest::qWaitFor([this] { return QFileInfo::exists(socket()); }, 10000))
            return false;
        if (!pactl({QStringLiteral("set-default-source"), QStringLiteral("private_mic")}))
            return false;
        QFile pidFile(runtime + QStringLiteral("/pulse/pid"));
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

    // The server stands still, as under a heavy load, until resume().
    void pause()
    {
        if (m_pid > 0 && ::kill(m_pid, SIGSTOP) == 0)
            m_paused = true;
    }
    void resume()
    {
        if (m_paused && ::kill(m_pid, SIGCONT) == 0)
            m_paused = false;
    }

    // Runs pactl against this server; its output, or nothing when it failed.
    std::optional<QString> pactl(const QStringList &arguments) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("pactl"), arguments);
        if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return std::nullopt;
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }

    // The recording streams of clients, not those of the server's own
    // modules: one line of `pactl list short source-outputs` each (index,
    // source index, ...).
    QStringList clientRecordings() const
    {
        QStringList streams;
        const QString outputs = pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")})
                                    .value_or(QString());
        for (const QString &line : outputs.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (line.contains(QLatin1String("protocol-native")))
                streams.append(line);
        return streams;
    }

    // Adds a microphone recording the null sink; the module's index, or nothing.
    std::optional<QString> addMicrophone(const QString &name) const
    {
        return pactl({QStringLiteral("load-module"), QStringLiteral("module-virtual-source"),
                      QStringLiteral("source_name=") + name, QStringLiteral("master=private_sink.monitor")});
    }

private:
    QString m_folder;
    QByteArray m_previousServer;
    pid_t m_pid = 0;
    bool m_paused = false;
};

}
