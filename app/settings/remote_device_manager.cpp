/*
 * Mirrors the main window's input devices and the selected one. loadSelectedDevice reads the saved
 * choice, and refreshAvailableDevices lists the devices and then reconciles the choice with that
 * list. setSelectedDevice changes the choice locally first and then tells the main window. Devices
 * are matched by a hash of their label rather than by id, since ids can change between listings.
 */
#include "app/settings/remote_device_manager.h"

#include "app/audio/input_device_manager.h"
#include "app/settings/main_window_call.h"
#include "app/support/channel_values.h"
#include "platform/exception.h"
#include "platform/log.h"

#include <QSet>

namespace {

AudioDevice deviceFromMap(const platform::ValueMap &map)
{
    const QString id = channel_values::toText(map.value(QStringLiteral("id")), QStringLiteral("id"));
    const QString label = channel_values::toText(map.value(QStringLiteral("label")), QStringLiteral("label"));
    // The hash comes from the label only, so two listings of the same device with different ids
    // still compare equal.
    return {id, label, RemoteDeviceManager::generateDeviceHash(label)};
}

}

RemoteDeviceManager &RemoteDeviceManager::instance()
{
    static RemoteDeviceManager manager;
    return manager;
}

QString RemoteDeviceManager::generateDeviceHash(const QString &label)
{
    return InputDeviceManager::generateDeviceHash(label);
}

QCoro::Task<> RemoteDeviceManager::loadSelectedDevice()
{
    try {
        auto call = callMainWindow(QStringLiteral("getSelectedDevice"));
        const platform::Value answer = co_await call;
        // Null is the saved "Auto". Any other non-map kind is logged and also treated as Auto.
        if (channel_values::isNull(answer)) {
            selectedDevice.reset();
        } else if (channel_values::isMap(answer)) {
            selectedDevice = deviceFromMap(channel_values::toMap(answer));
        } else {
            platform::debugLog(QStringLiteral("Unexpected result type: ") + channel_values::typeName(answer));
            selectedDevice.reset();
        }
    } catch (...) {
        platform::debugLog(QStringLiteral("Error loading selected device via remote: ")
                           + currentExceptionText(std::current_exception()));
        // A failed call keeps the previous choice and emits nothing.
        co_return;
    }
    emit changed();
}

QCoro::Task<> RemoteDeviceManager::refreshAvailableDevices()
{
    QList<AudioDevice> devices;
    try {
        auto call = callMainWindow(QStringLiteral("getAvailableDevices"));
        const platform::Value answer = co_await call;
        // A non-list answer leaves the list, listingFailed and the choice untouched and emits
        // nothing.
        if (answer.typeId() != QMetaType::QVariantList)
            co_return;
        QSet<QString> seenIds;
        for (const platform::Value &item : answer.toList()) {
            if (!channel_values::isMap(item)) {
                platform::debugLog(QStringLiteral("Unexpected device type in list: ") + channel_values::typeName(item));
                continue;
            }
            const AudioDevice device = deviceFromMap(channel_values::toMap(item));
            // For duplicate ids the first listing is kept: with ids a, b, a the list holds a then
            // b.
            if (seenIds.contains(device.id))
                continue;
            seenIds.insert(device.id);
            devices.append(device);
        }
    } catch (...) {
        platform::debugLog(QStringLiteral("Error listing input devices via remote: ")
                           + currentExceptionText(std::current_exception()));
        // A throw while reading any item also lands here and drops the whole listing.
        availableDevices.clear();
        listingFailed = true;
        emit changed();
        co_return;
    }
    availableDevices = devices;
    listingFailed = false;
    if (selectedDevice) {
        const QString hash = selectedDevice->hash;
        // Found by label hash, since the id read earlier may be stale.
        const auto listed = std::find_if(devices.cbegin(), devices.cend(),
                                         [&hash](const AudioDevice &device) { return device.hash == hash; });
        if (listed == devices.cend()) {
            platform::debugLog(QStringLiteral("Selected device no longer available, switching to Auto"));
            // Saves Auto in the main window too. setSelectedDevice emits changed itself, so
            // listeners see changed twice on this path.
            auto toAuto = setSelectedDevice(std::nullopt);
            co_await toAuto;
        } else {
            // The choice read while the sound server was away carries the
            // device number of before; the server may number it anew.
            selectedDevice = *listed;
        }
    }
    emit changed();
}

QCoro::Task<> RemoteDeviceManager::setSelectedDevice(std::optional<AudioDevice> device)
{
    // Set before the call, so the card shows the choice at once. A failed save is only logged, and
    // the local choice stays.
    selectedDevice = device;
    try {
        platform::Value arguments;
        // Auto goes over as a null Value, and a device as its id and label.
        if (device)
            arguments = platform::ValueMap{{QStringLiteral("id"), device->id}, {QStringLiteral("label"), device->label}};
        auto call = callMainWindow(QStringLiteral("setSelectedDevice"), arguments);
        co_await call;
    } catch (...) {
        platform::debugLog(QStringLiteral("Error saving selected device via remote: ")
                           + currentExceptionText(std::current_exception()));
    }
    emit changed();
}
