#pragma once

#include "host/input_volume_backend.h"
#include "host/serial_worker.h"
#include "platform/method_channel.h"

#include <memory>

namespace host {

// "com.murmelo/volume_control": reads and sets the input volume of the named
// input device, or of the default input when none is named or found. The
// backend may wait on the sound server, so its calls run on a worker thread of
// their own, in order; the UI thread only awaits their answers.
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
    QCoro::Task<platform::Value> setInputVolume(platform::Value arguments);
    QCoro::Task<platform::Value> getInputVolume(platform::Value arguments);

    platform::HostChannel m_channel;
    std::shared_ptr<InputVolumeBackend> m_backend;
    SerialWorker m_worker;
};

}
