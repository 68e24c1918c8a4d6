#pragma once

#include "host/input_volume_backend.h"

namespace host {

// Input volumes of PulseAudio sources (PipeWire's Pulse server as well), named
// by their descriptions as the app's device list shows them. Monitors of
// outputs are skipped. Each call is one short blocking exchange with the server.
class PulseInputVolume final : public InputVolumeBackend
{
public:
    QList<InputDevice> inputDevices() override;
    std::optional<InputDevice> defaultInputDevice() override;
    VolumeReading readVolume(const InputDevice &device) override;
    VolumeWrite writeVolume(const InputDevice &device, float volume) override;
};

}
