#pragma once

#include "app/audio/input_device_manager.h"
#include "private_sound_server.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace audioserver {

// The device whose label names the given source, as the manager lists it.
inline std::optional<AudioDevice> listed(const InputDeviceManager &devices, const QString &name)
{
    for (const AudioDevice &device : devices.availableDevices())
        if (device.label.contains(name))
            return device;
    return std::nullopt;
}

// The name of the source that the only client's recording stream reads.
inline QString recordedSource(const PrivateSoundServer &server)
{
    const QStringList streams = server.clientRecordings();
    const QString index = streams.size() == 1 ? streams.first().section(QLatin1Char('\t'), 1, 1) : QString();
    for (const QString &line : server.pactl({"list", "short", "sources"}).value_or(QString()).split(QLatin1Char('\n')))
        if (!index.isEmpty() && line.section(QLatin1Char('\t'), 0, 0) == index)
            return line.section(QLatin1Char('\t'), 1, 1);
    return {};
}

}
