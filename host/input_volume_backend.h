#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace host {

// An audio input, named as the app logic labels its input devices.
struct InputDevice
{
    QString id;
    QString name;
};

struct VolumeReading
{
    enum class Outcome { Read, Unsupported, Failed };
    Outcome outcome = Outcome::Failed;
    float volume = 0;
    // The system's error code of a failed read.
    int status = 0;
};

enum class VolumeWriteOutcome { Written, Unsupported, NotSettable, Failed };

struct VolumeWrite
{
    VolumeWriteOutcome outcome = VolumeWriteOutcome::Failed;
    int status = 0;
};

// The system's audio inputs and their input volume, 0.0 to 1.0.
class InputVolumeBackend
{
public:
    virtual ~InputVolumeBackend() = default;

    // Inputs in the system's order; outputs' monitors are no inputs.
    virtual QList<InputDevice> inputDevices() = 0;
    virtual std::optional<InputDevice> defaultInputDevice() = 0;
    virtual VolumeReading readVolume(const InputDevice &device) = 0;
    virtual VolumeWrite writeVolume(const InputDevice &device, float volume) = 0;
};

}
