#include "host/volume_control_plugin.h"

#include "host/channel_arguments.h"
#include "platform/log.h"
#include "platform/platform_exception.h"

#include <algorithm>
#include <charconv>

namespace host {
namespace {

void log(const QString &line)
{
    platform::consoleLog(QStringLiteral("VolumeControl: ") + line);
}

// The shortest decimal form that reads back to the same float; whole numbers
// keep one decimal ("1.0").
QString decimal(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

QString nameOf(const InputDevice &device)
{
    return device.name.isEmpty() ? QStringLiteral("Unknown") : device.name;
}

}

VolumeControlPlugin::VolumeControlPlugin(platform::BinaryMessenger *messenger,
                                         std::unique_ptr<InputVolumeBackend> backend)
    : m_channel(QString::fromLatin1(channelName), messenger), m_backend(std::move(backend))
{
    m_channel.setMethodCallHandler([this](platform::MethodCall call) { return handleMethodCall(std::move(call)); });
}

VolumeControlPlugin::~VolumeControlPlugin()
{
    m_channel.setMethodCallHandler({});
}

QCoro::Task<platform::Value> VolumeControlPlugin::handleMethodCall(platform::MethodCall call)
{
    if (call.method == QLatin1String("setInputVolume"))
        co_return setInputVolume(call.arguments);
    if (call.method == QLatin1String("getInputVolume"))
        co_return getInputVolume(call.arguments);
    throw platform::NotImplementedException(call.method);
}

std::optional<InputDevice> VolumeControlPlugin::matchDevice(const QList<InputDevice> &devices, const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    const auto named = [&](auto test) -> std::optional<InputDevice> {
        const auto found = std::find_if(devices.cbegin(), devices.cend(),
                                        [&](const InputDevice &device) { return !device.name.isEmpty() && test(device.name); });
        return found == devices.cend() ? std::nullopt : std::optional<InputDevice>(*found);
    };
    if (auto exact = named([&](const QString &deviceName) { return deviceName == name; }))
        return exact;
    return named([&](const QString &deviceName) { return deviceName.contains(name) || name.contains(deviceName); });
}

std::optional<InputDevice> VolumeControlPlugin::findDevice(const platform::ValueMap &arguments)
{
    const platform::Value requested = arguments.value(QStringLiteral("deviceName"));
    if (arguments::isString(requested)) {
        const QString name = requested.toString();
        if (std::optional<InputDevice> device = matchDevice(m_backend->inputDevices(), name))
            return device;
        log(QStringLiteral("Device '") + name + QStringLiteral("' not found, using default input device"));
    }
    return m_backend->defaultInputDevice();
}

platform::Value VolumeControlPlugin::setInputVolume(const platform::Value &arguments)
{
    const platform::ValueMap map = arguments::asMap(arguments);
    const platform::Value requested = map.value(QStringLiteral("volume"));
    if (!arguments::isNumber(requested))
        throw platform::PlatformException(QStringLiteral("INVALID_ARGS"), QStringLiteral("Missing volume parameter"));
    const std::optional<InputDevice> device = findDevice(map);
    if (!device) {
        log(QStringLiteral("No input device found"));
        return false;
    }
    const float volume = std::clamp(static_cast<float>(requested.toDouble()), 0.0f, 1.0f);
    const VolumeWrite write = m_backend->writeVolume(*device, volume);
    switch (write.outcome) {
    case VolumeWriteOutcome::Unsupported:
        log(QStringLiteral("Device does not support volume control"));
        return false;
    case VolumeWriteOutcome::NotSettable:
        log(QStringLiteral("Volume property is not settable"));
        return false;
    case VolumeWriteOutcome::Failed:
        log(QStringLiteral("Failed to set volume, status: ") + QString::number(write.status));
        return false;
    case VolumeWriteOutcome::Written:
        break;
    }
    log(QStringLiteral("Set volume to ") + decimal(volume) + QStringLiteral(" for device '") + nameOf(*device)
        + QStringLiteral("'"));
    return true;
}

platform::Value VolumeControlPlugin::getInputVolume(const platform::Value &arguments)
{
    const std::optional<InputDevice> device = findDevice(arguments::asMap(arguments));
    if (!device) {
        log(QStringLiteral("No input device found"));
        return {};
    }
    const VolumeReading reading = m_backend->readVolume(*device);
    switch (reading.outcome) {
    case VolumeReading::Outcome::Unsupported:
        log(QStringLiteral("Device does not support volume property"));
        return {};
    case VolumeReading::Outcome::Failed:
        log(QStringLiteral("Failed to get volume, status: ") + QString::number(reading.status));
        return {};
    case VolumeReading::Outcome::Read:
        break;
    }
    log(QStringLiteral("Got volume ") + decimal(reading.volume) + QStringLiteral(" for device '") + nameOf(*device)
        + QStringLiteral("'"));
    return double(reading.volume);
}

}
