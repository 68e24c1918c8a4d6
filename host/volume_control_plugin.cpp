/*
 * Serves the volume-control channel. Each call reads its arguments on the UI thread, then hands
 * device choice and the backend read or write to the SerialWorker as a single job. It awaits that
 * job's result and turns the outcome into log lines and an answer. setInputVolume answers true or
 * false. getInputVolume answers the volume as a double, or an empty Value when there is no device
 * or no reading. Unknown methods fail through the returned task.
 */
#include "host/volume_control_plugin.h"

#include "host/channel_arguments.h"
#include "platform/log.h"
#include "platform/platform_exception.h"

#include <QCoro/QCoroFuture>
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
    // With no format given, to_chars writes the shortest round-tripping form, and 32 bytes hold
    // any float. The text is not null-terminated, so its length comes from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // The 'n' test catches "inf" and "nan", which get no ".0". For example, 1.0f gives "1" and
    // becomes "1.0", while 0.25f stays "0.25".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

QString nameOf(const InputDevice &device)
{
    return device.name.isEmpty() ? QStringLiteral("Unknown") : device.name;
}

// The device a call is for, as the worker thread found it.
struct DeviceChoice
{
    std::optional<InputDevice> device;
    // A device was named and none matched: the default input was taken.
    bool namedNotFound = false;
};

struct Written
{
    DeviceChoice choice;
    VolumeWrite write;
};

struct Read
{
    DeviceChoice choice;
    VolumeReading reading;
};

// A missing or non-string deviceName counts as no name, so the default is used without a not-found
// log; an empty string still counts as a name.
std::optional<QString> requestedName(const platform::ValueMap &arguments)
{
    const platform::Value requested = arguments.value(QStringLiteral("deviceName"));
    if (!arguments::isString(requested))
        return std::nullopt;
    return requested.toString();
}

// On the worker thread.
DeviceChoice chooseDevice(InputVolumeBackend &backend, const std::optional<QString> &name)
{
    DeviceChoice choice;
    if (name) {
        choice.device = VolumeControlPlugin::matchDevice(backend.inputDevices(), *name);
        if (choice.device)
            return choice;
        // This is set before the fallback so that logChoice reports the missed name even when the
        // default input is found.
        choice.namedNotFound = true;
    }
    choice.device = backend.defaultInputDevice();
    return choice;
}

// Logs how the device was chosen; false when there is none.
bool logChoice(const DeviceChoice &choice, const std::optional<QString> &name)
{
    if (choice.namedNotFound)
        log(QStringLiteral("Device '") + name.value_or(QString()) + QStringLiteral("' not found, using default input device"));
    if (!choice.device) {
        log(QStringLiteral("No input device found"));
        return false;
    }
    return true;
}

// The unreachable co_return makes this a coroutine, so the exception travels inside the returned
// task to whoever awaits it.
QCoro::Task<platform::Value> unknownMethod(QString method)
{
    throw platform::NotImplementedException(method);
    co_return platform::Value();
}

}

VolumeControlPlugin::VolumeControlPlugin(platform::BinaryMessenger *messenger,
                                         std::unique_ptr<InputVolumeBackend> backend)
    : m_channel(QString::fromLatin1(channelName), messenger), m_backend(std::move(backend))
{
    // The handler forwards to handleMethodCall, which is no coroutine itself: it returns the
    // chosen method's task.
    m_channel.setMethodCallHandler([this](platform::MethodCall call) { return handleMethodCall(std::move(call)); });
}

VolumeControlPlugin::~VolumeControlPlugin()
{
    // Clearing the handler keeps the channel from calling into this object after it is destroyed.
    m_channel.setMethodCallHandler({});
}

QCoro::Task<platform::Value> VolumeControlPlugin::handleMethodCall(platform::MethodCall call)
{
    if (call.method == QLatin1String("setInputVolume"))
        return setInputVolume(std::move(call.arguments));
    if (call.method == QLatin1String("getInputVolume"))
        return getInputVolume(std::move(call.arguments));
    return unknownMethod(std::move(call.method));
}

// Example: for devices "USB Mic" and "Built-in Microphone" and the name "Mic", nothing matches
// exactly, so "USB Mic" wins the second pass by list order. Devices with empty names never match.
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
    // The reverse test lets a longer request such as "USB Mic (2)" match a device named "USB Mic".
    return named([&](const QString &deviceName) { return deviceName.contains(name) || name.contains(deviceName); });
}

// After its awaits a call touches no member: the plugin may be gone by then.
QCoro::Task<platform::Value> VolumeControlPlugin::setInputVolume(platform::Value arguments)
{
    const platform::ValueMap map = arguments::asMap(arguments);
    const platform::Value requested = map.value(QStringLiteral("volume"));
    if (!arguments::isNumber(requested))
        throw platform::PlatformException(QStringLiteral("INVALID_ARGS"), QStringLiteral("Missing volume parameter"));
    // Out-of-range requests are pinned: 1.7 becomes 1.0 and -0.2 becomes 0.0.
    const float volume = std::clamp(static_cast<float>(requested.toDouble()), 0.0f, 1.0f);
    const std::optional<QString> name = requestedName(map);
    // The job gets copies of the shared backend pointer, the name and the volume, so the backend
    // lives as long as the job does.
    auto job = m_worker.run([backend = m_backend, name, volume] {
        Written result;
        result.choice = chooseDevice(*backend, name);
        // Without a device, write keeps its default; logChoice returns false before it is read.
        if (result.choice.device)
            result.write = backend->writeVolume(*result.choice.device, volume);
        return result;
    });
    const Written result = co_await job;
    if (!logChoice(result.choice, name))
        co_return false;
    // Each outcome other than Written answers false with its own log line. Only Failed carries a
    // status worth logging.
    switch (result.write.outcome) {
    case VolumeWriteOutcome::Unsupported:
        log(QStringLiteral("Device does not support volume control"));
        co_return false;
    case VolumeWriteOutcome::NotSettable:
        log(QStringLiteral("Volume property is not settable"));
        co_return false;
    case VolumeWriteOutcome::Failed:
        log(QStringLiteral("Failed to set volume, status: ") + QString::number(result.write.status));
        co_return false;
    case VolumeWriteOutcome::Written:
        break;
    }
    log(QStringLiteral("Set volume to ") + decimal(volume) + QStringLiteral(" for device '")
        + nameOf(*result.choice.device) + QStringLiteral("'"));
    co_return true;
}

QCoro::Task<platform::Value> VolumeControlPlugin::getInputVolume(platform::Value arguments)
{
    const std::optional<QString> name = requestedName(arguments::asMap(arguments));
    auto job = m_worker.run([backend = m_backend, name] {
        Read result;
        result.choice = chooseDevice(*backend, name);
        if (result.choice.device)
            result.reading = backend->readVolume(*result.choice.device);
        return result;
    });
    const Read result = co_await job;
    if (!logChoice(result.choice, name))
        co_return platform::Value();
    switch (result.reading.outcome) {
    case VolumeReading::Outcome::Unsupported:
        log(QStringLiteral("Device does not support volume property"));
        co_return platform::Value();
    case VolumeReading::Outcome::Failed:
        log(QStringLiteral("Failed to get volume, status: ") + QString::number(result.reading.status));
        co_return platform::Value();
    case VolumeReading::Outcome::Read:
        break;
    }
    log(QStringLiteral("Got volume ") + decimal(result.reading.volume) + QStringLiteral(" for device '")
        + nameOf(*result.choice.device) + QStringLiteral("'"));
    // The float reading is widened to double for the channel value.
    co_return double(result.reading.volume);
}

}
