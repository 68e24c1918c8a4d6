#pragma once

#include "app/support/async_turn_lock.h"
#include "app/audio/audio_device.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <memory>
#include <optional>

class InputVolumeCommand;
namespace platform {
class BinaryMessenger;
}

// Raises the microphone's input volume to the maximum for a recording and puts
// it back afterwards: through the host's volume channel, else through the
// system's volume command. Raises and restores run one after another in the
// order they were asked for, so a restore never overtakes its raise.
class VolumeController
{
public:
    static constexpr const char *channelName = "com.murmelo/volume_control";
    static constexpr double defaultVolume = 0.5;

    // `messenger` serves the host's channel (none: the channel is not served).
    VolumeController(platform::BinaryMessenger *messenger, std::unique_ptr<InputVolumeCommand> command);
    ~VolumeController();

    static VolumeController &instance();
    static void setInstance(std::unique_ptr<VolumeController> controller);
    // The main engine's messenger, where the host serves the volume channel.
    void setMessenger(platform::BinaryMessenger *messenger);

    // The volume read before the latest raise; none when it could not be read.
    std::optional<double> savedVolume() const { return m_savedVolume; }

    // Completes once the current volume has been read and saved and the raise
    // has been started. A volume that cannot be read is neither raised nor
    // restored later.
    QCoro::Task<> setInputVolumeMax(std::optional<AudioDevice> device);
    // Completes once the restore has been started.
    QCoro::Task<> restoreInputVolume(std::optional<AudioDevice> device);
    // The current volume in [0, 1]; 0.5 when it cannot be read. Never fails.
    QCoro::Task<double> getInputVolume(std::optional<AudioDevice> device);
    // Completes when every raise and restore asked for so far has finished.
    QCoro::Task<> waitUntilIdle();

private:
    enum class Change { Raise, Restore };

    QCoro::Task<std::optional<double>> readVolume(std::optional<AudioDevice> device);
    QCoro::Task<std::optional<double>> readWithCommand(std::optional<AudioDevice> device);
    QCoro::Task<> applyChange(AsyncTurnLock::Turn turn, Change change, double volume, std::optional<AudioDevice> device);
    QCoro::Task<> applyWithCommand(Change change, int percent, std::optional<AudioDevice> device);

    QPointer<platform::BinaryMessenger> m_messenger;
    std::unique_ptr<InputVolumeCommand> m_command;
    std::optional<double> m_savedVolume;
    AsyncTurnLock m_turns;
};
