#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// What the end-to-end tests share about the built program and the command-line
// tools they drive it with.
namespace testsupport {

inline QString murmeloBinary()
{
    return QStringLiteral(MURMELO_BINARY_DIR "/bin/Murmelo");
}

// The host's hotkey plug-in names its channel in the program itself.
inline bool hostServesHotkeys()
{
    QFile program(murmeloBinary());
    return program.open(QIODevice::ReadOnly) && program.readAll().contains("global_hotkey_listener");
}

// Runs a tool to its end; true when it exited with 0. `output` gets its
// standard output without surrounding white space.
inline bool runTool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    const bool ok = process.waitForFinished(30000) && process.exitCode() == 0;
    if (output)
        *output = process.readAllStandardOutput().trimmed();
    return ok;
}

}
