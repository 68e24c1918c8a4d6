#pragma once

#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <csignal>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace audioserver {

enum class SoundServerKind { pulseAudio, pipeWire };

// A sound server of one test with a microphone `private_mic` that records a
// null sink `private_sink`, as the test services have, listening on one socket
// across restarts; while it lives, this process's own connections go to it.
// Either a PulseAudio daemon or PipeWire with its session manager and its
// Pulse server, in a runtime folder of their own.
class PrivateSoundServer
{
public:
    explicit PrivateSoundServer(QString folder, SoundServerKind kind = SoundServerKind::pulseAudio)
        : m_folder(std::move(folder)), m_kind(kind)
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

    static QString name(SoundServerKind kind)
    {
        return kind == SoundServerKind::pipeWire ? QStringLiteral("PipeWire") : QStringLiteral("PulseAudio");
    }

    // The programs the kind needs that are not installed.
    static QStringList missingPrograms(SoundServerKind kind)
    {
        QStringList missing;
        for (const QString &program : programs(kind) + QStringList{QStringLiteral("pactl")})
            if (QStandardPaths::findExecutable(program).isEmpty())
                missing.append(program);
        return missing;
    }
    static bool available(SoundServerKind kind = SoundServerKind::pulseAudio) { return missingPrograms(kind).isEmpty(); }

    QString socket() const
    {
        // PipeWire's Pulse server listens in its runtime folder.
        return m_kind == SoundServerKind::pipeWire ? runtime() + QStringLiteral("/pulse/native")
                                                   : m_folder + QStringLiteral("/native");
    }

    // Starts the server and waits until it lists `private_mic`, its default source.
    bool start()
    {
        // A runtime folder of its own: the test services' daemon keeps its pid
        // file in the shared one and would turn a second daemon away.
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!(m_kind == SoundServerKind::pipeWire ? startPipeWire() : startPulseAudio()))
            return false;
        return pactl({QStringLiteral("set-default-source"), QStringLiteral("private_mic")}).has_value();
    }

    void stop()
    {
        if (m_kind == SoundServerKind::pipeWire) {
            // The Pulse server and the session manager first, as the service
            // manager ends them.
            while (!m_programs.empty()) {
                QProcess &program = *m_programs.back();
                ::kill(pid_t(program.processId()), SIGCONT);
                program.terminate();
                if (!program.waitForFinished(10000)) {
                    program.kill();
                    program.waitForFinished(10000);
                }
                m_programs.pop_back();
            }
            return;
        }
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        static_cast<void>(
            QTest::qWaitFor([this] { return ::kill(m_pid, 0) != 0 && !QFileInfo::exists(socket()); }, soonLimitMs));
        m_pid = 0;
    }

    // The server that clients talk to stands still, as under a heavy load,
    // until resume().
    void pause()
    {
        const pid_t pid = serverPid();
        if (pid > 0 && ::kill(pid, SIGSTOP) == 0)
            m_paused = pid;
    }
    void resume()
    {
        if (m_paused > 0 && ::kill(m_paused, SIGCONT) == 0)
            m_paused = 0;
    }

    // `private_mic` delivers nothing, while the server still lists it, until
    // it is released. PipeWire wakes a suspended source as soon as a stream
    // reads it: there its graph stands still instead.
    bool holdMicrophone(bool held)
    {
        if (m_kind == SoundServerKind::pipeWire)
            return !m_programs.empty() && ::kill(pid_t(m_programs.front()->processId()), held ? SIGSTOP : SIGCONT) == 0;
        return pactl({QStringLiteral("suspend-source"), QStringLiteral("private_mic"),
                      held ? QStringLiteral("1") : QStringLiteral("0")})
            .has_value();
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
    // modules (which have no client): one line of `pactl list short
    // source-outputs` each (index, source index, client index, ...).
    QStringList clientRecordings() const
    {
        QStringList streams;
        const QString outputs = pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")})
                                    .value_or(QString());
        for (const QString &line : outputs.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (line.section(QLatin1Char('\t'), 2, 2) != QLatin1String("-"))
                streams.append(line);
        return streams;
    }

    // Adds a microphone recording the null sink, whose label holds `name`;
    // the module's index, or nothing. PipeWire has no virtual source module,
    // and names a remapped source after its master.
    std::optional<QString> addMicrophone(const QString &name) const
    {
        if (m_kind == SoundServerKind::pipeWire)
            return pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                          QStringLiteral("source_name=") + name, QStringLiteral("master=private_sink.monitor"),
                          QStringLiteral("source_properties=device.description=") + name});
        return pactl({QStringLiteral("load-module"), QStringLiteral("module-virtual-source"),
                      QStringLiteral("source_name=") + name, QStringLiteral("master=private_sink.monitor")});
    }

private:
    static QStringList programs(SoundServerKind kind)
    {
        if (kind == SoundServerKind::pipeWire)
            return {QStringLiteral("pipewire"), QStringLiteral("wireplumber"), QStringLiteral("pipewire-pulse")};
        return {QStringLiteral("pulseaudio")};
    }

    QString runtime() const { return m_folder + QStringLiteral("/runtime"); }

    bool startPulseAudio()
    {
        QProcess daemon;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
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
            || !QTest::qWaitFor([this] { return QFileInfo::exists(socket()); }, soonLimitMs))
            return false;
        QFile pidFile(runtime() + QStringLiteral("/pulse/pid"));
        if (!pidFile.open(QIODevice::ReadOnly))
            return false;
        m_pid = pidFile.readAll().trimmed().toInt();
        return m_pid > 0;
    }

    // PipeWire, its session manager and its Pulse server as children of the
    // test; their state and cookie stay in the test's folder. The session bus
    // is the test services' one; without a desktop seat the session manager
    // leaves Bluetooth alone. Devices loaded through pactl do not outlive the
    // server: each start adds them again.
    bool startPipeWireProgram(const QString &program, const QProcessEnvironment &environment)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setStandardOutputFile(m_folder + QLatin1Char('/') + program + QStringLiteral(".log"), QIODevice::Append);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(program, {});
        const bool started = process->waitForStarted(10000);
        m_programs.push_back(std::move(process));
        return started;
    }

    bool startPipeWire()
    {
        if (!m_programs.empty())
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), m_folder + QStringLiteral("/state"));
        environment.remove(QStringLiteral("PULSE_SERVER"));
        // A socket left by the last run answers nobody.
        QFile::remove(socket());
        const QString core = runtime() + QStringLiteral("/pipewire-0");
        if (!startPipeWireProgram(QStringLiteral("pipewire"), environment)
            || !QTest::qWaitFor([&] { return QFileInfo::exists(core); }, soonLimitMs)
            || !startPipeWireProgram(QStringLiteral("wireplumber"), environment)
            || !startPipeWireProgram(QStringLiteral("pipewire-pulse"), environment)
            || !QTest::qWaitFor([this] { return pactl({QStringLiteral("info")}).has_value(); }, soonLimitMs))
            return false;
        if (!pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                    QStringLiteral("sink_name=private_sink")})
            || !addMicrophone(QStringLiteral("private_mic")))
            return false;
        // The session manager adds devices over the moments after the server answers.
        return QTest::qWaitFor(
            [this] {
                const QString sources =
                    pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")}).value_or(QString());
                return sources.contains(QStringLiteral("\tprivate_mic\t"));
            },
            10000);
    }

    // The server that clients talk to.
    pid_t serverPid() const
    {
        if (m_kind == SoundServerKind::pipeWire)
            return m_programs.size() == 3 ? pid_t(m_programs.back()->processId()) : 0;
        return m_pid;
    }

    QString m_folder;
    SoundServerKind m_kind;
    QByteArray m_previousServer;
    pid_t m_pid = 0;
    pid_t m_paused = 0;
    std::vector<std::unique_ptr<QProcess>> m_programs;
};

}
