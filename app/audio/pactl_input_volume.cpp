/*
 * Reads and sets an input's volume by running pactl as a child process. sourceFor maps the chosen
 * device to a source name through the capture library's listing, runPactl runs one command under a
 * time limit, and parsePercent takes the volume from its output. A command that exits nonzero or
 * crashes counts as a failure, not as an exception.
 */
#include "app/audio/pactl_input_volume.h"

#include "app/audio/audio_capture.h"
#include "platform/exception.h"

#include <QCoro/QCoroProcess>
#include <QProcess>
#include <QRegularExpression>

namespace {

struct CommandResult
{
    int exitCode = -1;
    QString output;
    QString errorOutput;
};

// Runs pactl with `arguments` after "--", so no source name can pass for an
// option; throws when it cannot start or outlives the time limit.
QCoro::Task<CommandResult> runPactl(QStringList arguments)
{
    QProcess process;
    process.setProgram(QStringLiteral("pactl"));
    process.setArguments(QStringList{QStringLiteral("--")} + arguments);
    auto started = qCoro(process).start(QIODevice::ReadOnly);
    if (!co_await started)
        throw Exception(QStringLiteral("pactl could not start: ") + process.errorString());
    auto finished = qCoro(process).waitForFinished(std::chrono::milliseconds(PactlInputVolume::timeLimit));
    if (!co_await finished) {
        process.kill();
        // Reaped without holding up the UI thread.
        auto killed = qCoro(process).waitForFinished(std::chrono::seconds(1));
        co_await killed;
        throw Exception(QStringLiteral("pactl did not finish within 5 s"));
    }
    // A crash reports exit code -1, so callers treat it like a nonzero exit; stderr is trimmed for
    // log lines.
    co_return CommandResult{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                            QString::fromLocal8Bit(process.readAllStandardOutput()),
                            QString::fromLocal8Bit(process.readAllStandardError()).trimmed()};
}

}

QString PactlInputVolume::sourceFor(const std::optional<AudioDevice> &device)
{
    if (device) {
        QList<CaptureDevice> inputs;
        try {
            // Matched by label against each source's description; a source without a server name
            // is skipped.
            inputs = AudioCapture::instance().listDevices().devices;
        } catch (const Exception &) {
            // No listing now: pactl meets the same server and fails on its own.
        }
        for (const CaptureDevice &input : inputs) {
            if (input.name == device->label && !input.source.isEmpty())
                return input.source;
        }
    }
    // pactl's name for the server's current default source.
    return QStringLiteral("@DEFAULT_SOURCE@");
}

std::optional<int> PactlInputVolume::parsePercent(const QString &output)
{
    // Example: in output holding "65536 / 100% / 0.00 dB" the first match is 100; a digit run too
    // large for int gives nothing.
    static const QRegularExpression percent(QStringLiteral("(\\d+)%"));
    const QRegularExpressionMatch match = percent.match(output);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = match.captured(1).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QCoro::Task<std::optional<int>> PactlInputVolume::readPercent(std::optional<AudioDevice> device)
{
    auto run = runPactl({QStringLiteral("get-source-volume"), sourceFor(device)});
    const CommandResult result = co_await run;
    // A failed command answers nothing, like output without a volume; only a failure to start or a
    // timeout throws.
    if (result.exitCode != 0)
        co_return std::nullopt;
    co_return parsePercent(result.output);
}

QCoro::Task<InputVolumeCommand::Outcome> PactlInputVolume::setPercent(std::optional<AudioDevice> device, int percent)
{
    // The percent goes as a whole number with a percent sign, so 80 becomes "80%".
    auto run = runPactl({QStringLiteral("set-source-volume"), sourceFor(device), QString::number(percent) + QLatin1Char('%')});
    const CommandResult result = co_await run;
    co_return Outcome{result.exitCode == 0, result.errorOutput};
}
