/*
 * Reads, raises and restores the microphone input volume. Each read or change first asks the host
 * over the channelName method channel through the messenger. A missing messenger, a channel error
 * or an unusable answer falls back to the injected InputVolumeCommand, which works in whole
 * percent. A raise or a restore takes a turn from m_turns and hands it to a detached applyChange,
 * so the next raise, restore or waitUntilIdle waits until that change has finished. m_savedVolume,
 * written by each raise, is the value a later restore puts back.
 */
#include "app/audio/volume_controller.h"

#include "app/audio/pactl_input_volume.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/method_channel.h"
#include "platform/platform_exception.h"

#include <cmath>

namespace {

// How this platform's host backend and fallback are named in log lines.
const QString hostBackend = QStringLiteral("Linux - PulseAudio");

// Holds the one controller for the process; setInstance replaces what instance() returns from then
// on.
std::unique_ptr<VolumeController> &sharedController()
{
    static std::unique_ptr<VolumeController> controller;
    return controller;
}

QString deviceSuffix(const std::optional<AudioDevice> &device)
{
    return device ? QStringLiteral(" for ") + device->label : QString();
}

// The device is sent by its label under deviceName, or as a null value when no device is given.
platform::Value deviceArguments(const std::optional<AudioDevice> &device)
{
    platform::ValueMap arguments;
    arguments.insert(QStringLiteral("deviceName"), device ? platform::Value(device->label) : platform::Value());
    return arguments;
}

// Only double and 64-bit integer answers count as a volume; any other answer, null included, leads
// to the fallback.
bool isNumber(const platform::Value &value)
{
    const int type = value.typeId();
    return type == QMetaType::Double || type == QMetaType::LongLong;
}

// Rounds halves away from zero.
int percentOf(double volume)
{
    // 0.375 gives 38, and 1.0 gives 100.
    return static_cast<int>(std::round(volume * 100.0));
}

}

VolumeController::VolumeController(platform::BinaryMessenger *messenger, std::unique_ptr<InputVolumeCommand> command)
    : m_messenger(messenger), m_command(std::move(command))
{
}

VolumeController::~VolumeController() = default;

VolumeController &VolumeController::instance()
{
    auto &controller = sharedController();
    // Built lazily without a messenger, so until setMessenger is called every read and change goes
    // to the pactl command.
    if (!controller)
        controller = std::make_unique<VolumeController>(nullptr, std::make_unique<PactlInputVolume>());
    return *controller;
}

void VolumeController::setInstance(std::unique_ptr<VolumeController> controller)
{
    sharedController() = std::move(controller);
}

void VolumeController::setMessenger(platform::BinaryMessenger *messenger)
{
    // m_messenger is a QPointer, so a messenger that is destroyed later reads as null and counts
    // as absent.
    m_messenger = messenger;
}

QCoro::Task<std::optional<double>> VolumeController::readWithCommand(std::optional<AudioDevice> device)
{
    const QString name = m_command->name();
    try {
        auto read = m_command->readPercent(device);
        if (const std::optional<int> percent = co_await read) {
            // The command answers in percent; clamping turns 150 into 1.0 and -5 into 0.0.
            const double volume = std::clamp(*percent / 100.0, 0.0, 1.0);
            platform::debugLog(QStringLiteral("Current input volume: ") + QString::number(volume) + QStringLiteral(" (Linux - ")
                               + name + QStringLiteral(" fallback)") + deviceSuffix(device));
            co_return volume;
        }
    } catch (...) {
        platform::debugLog(name + QStringLiteral(" fallback error: ") + currentExceptionText(std::current_exception()));
    }
    // Reached both when the command answers none and when it throws.
    platform::debugLog(QStringLiteral("Could not get input volume on Linux, using default"));
    co_return std::nullopt;
}

QCoro::Task<std::optional<double>> VolumeController::readVolume(std::optional<AudioDevice> device)
{
    const QString fallback = m_command->name();
    bool useFallback = false;
    try {
        if (!m_messenger)
            throw platform::MissingPluginException(QStringLiteral("getInputVolume"), QString::fromLatin1(channelName));
        platform::MethodChannel channel(QString::fromLatin1(channelName), m_messenger);
        auto call = channel.invokeMethod(QStringLiteral("getInputVolume"), deviceArguments(device));
        const platform::Value answer = co_await call;
        // A numeric answer is returned as it is, without clamping.
        if (isNumber(answer)) {
            const double volume = answer.toDouble();
            platform::debugLog(QStringLiteral("Current input volume: ") + QString::number(volume) + QStringLiteral(" (")
                               + hostBackend + QStringLiteral(")") + deviceSuffix(device));
            co_return volume;
        }
        platform::debugLog(QStringLiteral("PulseAudio returned null, falling back to ") + fallback);
        // Only a non-numeric answer and the two channel exceptions below lead to the command. Any
        // other error yields none without trying the command.
        useFallback = true;
    } catch (const platform::PlatformException &error) {
        platform::debugLog(QStringLiteral("Platform channel error: ") + error.message + QStringLiteral(", falling back to ") + fallback);
        useFallback = true;
    } catch (const platform::MissingPluginException &) {
        platform::debugLog(QStringLiteral("Platform channel not available, falling back to ") + fallback);
        useFallback = true;
    } catch (...) {
        platform::debugLog(QStringLiteral("Get volume error: ") + currentExceptionText(std::current_exception()));
    }
    if (!useFallback)
        co_return std::nullopt;
    auto read = readWithCommand(device);
    co_return co_await read;
}

QCoro::Task<double> VolumeController::getInputVolume(std::optional<AudioDevice> device)
{
    auto read = readVolume(device);
    const std::optional<double> volume = co_await read;
    // When no read succeeds, from the channel or from the command, the answer is defaultVolume,
    // 0.5.
    co_return volume.value_or(defaultVolume);
}

QCoro::Task<> VolumeController::setInputVolumeMax(std::optional<AudioDevice> device)
{
    try {
        // Taken before reading, so the read can't interleave with a change still running from an
        // earlier raise or restore.
        AsyncTurnLock::Turn turn = co_await m_turns.acquire();
        auto read = readVolume(device);
        // This is overwritten even when the read fails, so a failed read also cancels the restore
        // of an earlier raise.
        m_savedVolume = co_await read;
        if (!m_savedVolume) {
            // Raising a volume that cannot be put back would leave the microphone at its maximum.
            platform::debugLog(QStringLiteral("Input volume unknown, leaving it unchanged"));
            co_return;
        }
        // The turn moves into the detached change, so later callers wait until the volume is set;
        // this task completes once that change has started.
        platform::startDetached(applyChange(std::move(turn), Change::Raise, 1.0, device),
                                QStringLiteral("Raising the input volume"));
    } catch (...) {
        platform::debugLog(QStringLiteral("Volume control error: ") + currentExceptionText(std::current_exception()));
    }
}

QCoro::Task<> VolumeController::restoreInputVolume(std::optional<AudioDevice> device)
{
    try {
        // A raise asked for earlier decides what there is to restore.
        AsyncTurnLock::Turn turn = co_await m_turns.acquire();
        // Read only after the turn is granted, so it sees the value saved by the latest raise
        // queued before this restore.
        if (!m_savedVolume) {
            platform::debugLog(QStringLiteral("No original volume to restore"));
            co_return;
        }
        platform::startDetached(applyChange(std::move(turn), Change::Restore, *m_savedVolume, device),
                                QStringLiteral("Restoring the input volume"));
    } catch (...) {
        platform::debugLog(QStringLiteral("Volume restore error: ") + currentExceptionText(std::current_exception()));
    }
}

QCoro::Task<> VolumeController::waitUntilIdle()
{
    // The turn is granted only after every earlier turn has been released, and it is released
    // again as soon as this coroutine ends.
    AsyncTurnLock::Turn turn = co_await m_turns.acquire();
}

QCoro::Task<> VolumeController::applyChange(AsyncTurnLock::Turn turn, Change change, double volume,
                                            std::optional<AudioDevice> device)
{
    // Holding the turn in a local keeps it until this coroutine finishes, fallback command
    // included.
    const AsyncTurnLock::Turn held = std::move(turn);
    const QString fallback = m_command->name();
    // Rounded to whole percent for the restore log line and for the command.
    const int percent = percentOf(volume);
    try {
        if (!m_messenger)
            throw platform::MissingPluginException(QStringLiteral("setInputVolume"), QString::fromLatin1(channelName));
        platform::ValueMap arguments = deviceArguments(device).toMap();
        arguments.insert(QStringLiteral("volume"), volume);
        platform::MethodChannel channel(QString::fromLatin1(channelName), m_messenger);
        auto call = channel.invokeMethod(QStringLiteral("setInputVolume"), arguments);
        const platform::Value answer = co_await call;
        // Only a boolean true counts as success; false, null or any other answer falls back to the
        // command.
        if (answer.typeId() == QMetaType::Bool && answer.toBool()) {
            platform::debugLog((change == Change::Raise ? QStringLiteral("Input volume set to maximum (")
                                                        : QStringLiteral("Input volume restored to %1% (").arg(percent))
                               + hostBackend + QStringLiteral(")") + deviceSuffix(device));
            co_return;
        }
        platform::debugLog((change == Change::Raise ? QStringLiteral("PulseAudio failed, falling back to ")
                                                    : QStringLiteral("PulseAudio restore failed, falling back to "))
                           + fallback);
    } catch (const platform::PlatformException &error) {
        platform::debugLog(QStringLiteral("Platform channel error: ") + error.message + QStringLiteral(", falling back to ") + fallback);
    } catch (const platform::MissingPluginException &) {
        platform::debugLog(QStringLiteral("Platform channel not available, falling back to ") + fallback);
    } catch (...) {
        // An unexpected error is logged and ends the change without trying the command.
        platform::debugLog((change == Change::Raise ? QStringLiteral("Volume control error: ")
                                                    : QStringLiteral("Volume restore error: "))
                           + currentExceptionText(std::current_exception()));
        co_return;
    }
    auto apply = applyWithCommand(change, percent, device);
    co_await apply;
}

QCoro::Task<> VolumeController::applyWithCommand(Change change, int percent, std::optional<AudioDevice> device)
{
    const QString name = m_command->name();
    InputVolumeCommand::Outcome outcome;
    try {
        auto set = m_command->setPercent(device, percent);
        outcome = co_await set;
    } catch (...) {
        // The text of a thrown error becomes the outcome's error output, so it is logged the same
        // way as a failure the command reports.
        outcome.errorOutput = currentExceptionText(std::current_exception());
    }
    if (!outcome.succeeded) {
        platform::debugLog((change == Change::Raise ? QStringLiteral("Could not set input volume: ")
                                                    : QStringLiteral("Could not restore input volume: "))
                           + outcome.errorOutput);
        co_return;
    }
    platform::debugLog((change == Change::Raise ? QStringLiteral("Input volume set to maximum (Linux - ")
                                                : QStringLiteral("Input volume restored to %1% (Linux - ").arg(percent))
                       + name + QStringLiteral(" fallback)") + deviceSuffix(device));
}
