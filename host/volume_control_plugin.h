#pragma once

#include "host/input_volume_backend.h"
#include "platform/method_channel.h"

#include <memory>

namespace host {

// "com.murmelo/volume_control": reads and sets the input volume of the named
// input device, or of the default input when none is named or found.
class VolumeControlPlugin
{
public:
    static constexpr const char *channelName = "com.murmelo/volume_control";

    VolumeControlPlugin(platform::BinaryMessenger *messenger, std::unique_ptr<InputVolumeBackend> backend);
    ~VolumeControlPlugin();

    QCoro::Task<platform::Value> handleMethodCall(platform::MethodCall call);

    // The device a request names: an exact name first, then one name inside
    // the other; none for an empty name.
    static std::optional<InputDevice> matchDevice(const QList<InputDevice> &devices, const QString &name);

private:
    platform::Value setInputVolume(const platform::Value &arguments);
    platform::Value getInputVolume(const platform::Value &arguments);
    std::optional<InputDevice> findDevice(const platform::ValueMap &arguments);

    platform::HostChannel m_channel;
    std::unique_ptr<InputVolumeBackend> m_backend;
};

}
