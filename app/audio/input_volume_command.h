#pragma once

#include "app/audio/audio_device.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// The system's own command for the input volume, used when the host cannot help.
class InputVolumeCommand
{
public:
    struct Outcome
    {
        bool succeeded = false;
        QString errorOutput;
    };

    virtual ~InputVolumeCommand() = default;

    // The name written in log lines ("pactl").
    virtual QString name() const = 0;
    // The volume in whole percent; throws Exception when the command cannot run,
    // answers nothing when its output holds no volume.
    virtual QCoro::Task<std::optional<int>> readPercent(std::optional<AudioDevice> device) = 0;
    virtual QCoro::Task<Outcome> setPercent(std::optional<AudioDevice> device, int percent) = 0;
};
