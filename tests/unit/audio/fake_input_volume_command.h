#pragma once

#include "app/audio/input_volume_command.h"

#include <QCoro/QCoroTimer>
#include <QList>
#include <QTimer>

// A volume command over a simulated system volume; it records every volume it
// was asked to set, in the order the changes took effect.
class FakeInputVolumeCommand final : public InputVolumeCommand
{
public:
    QString name() const override { return QStringLiteral("pactl"); }

    QCoro::Task<std::optional<int>> readPercent(std::optional<AudioDevice>) override
    {
        ++reads;
        co_return std::optional<int>(volume);
    }

    QCoro::Task<Outcome> setPercent(std::optional<AudioDevice>, int percent) override
    {
        // Raising takes longer than anything else, so a later change could overtake it.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(percent == 100 ? raiseDelayMs : 0);
        co_await timer;
        if (!setSucceeds)
            co_return Outcome{false, QStringLiteral("failed")};
        sets.append(percent);
        if (volume)
            volume = percent;
        co_return Outcome{true, {}};
    }

    std::optional<int> volume;  // none: the volume cannot be read
    bool setSucceeds = true;
    int raiseDelayMs = 0;
    int reads = 0;
    QList<int> sets;
};
