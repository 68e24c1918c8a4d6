#pragma once

#include "app/audio/input_volume_command.h"

#include <QStringList>
#include <chrono>

// Reads and sets a PulseAudio source's volume with `pactl`, run directly (no
// shell). The device is found among the sources by its label; without one, or
// when it is not found, the default source is used.
class PactlInputVolume final : public InputVolumeCommand
{
public:
    static constexpr std::chrono::seconds timeLimit{5};

    QString name() const override { return QStringLiteral("pactl"); }
    QCoro::Task<std::optional<int>> readPercent(std::optional<AudioDevice> device) override;
    QCoro::Task<Outcome> setPercent(std::optional<AudioDevice> device, int percent) override;

    // The first whole percentage in `pactl get-source-volume` output.
    static std::optional<int> parsePercent(const QString &output);
    static QString sourceFor(const std::optional<AudioDevice> &device);
};
