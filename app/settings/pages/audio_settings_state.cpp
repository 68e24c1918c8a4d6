/*
 * Builds the audio card's device menu from RemoteDeviceManager and forwards both managers' changes
 * as one `changed` signal. offeredDevices removes devices with a repeated id. It also keeps the
 * selected device listed when listing failed. deviceEntries and selectedEntry both draw on that
 * list. loadDevices and chooseDevice write their results through the device manager, and the
 * widget redraws from the signal that follows.
 */
#include "app/settings/pages/audio_settings_state.h"

#include "app/i18n/current_translations.h"
#include "app/settings/remote_config_manager.h"
#include "app/settings/remote_device_manager.h"

#include <QPointer>
#include <QSet>

AudioSettingsState::AudioSettingsState(RemoteDeviceManager &deviceManager, RemoteConfigManager &configManager,
                                       QObject *parent)
    : QObject(parent), m_deviceManager(deviceManager), m_configManager(configManager)
{
    connect(&m_deviceManager, &RemoteDeviceManager::changed, this, &AudioSettingsState::changed);
    connect(&m_configManager, &RemoteConfigManager::changed, this, &AudioSettingsState::changed);
}

QList<AudioDevice> AudioSettingsState::offeredDevices() const
{
    QList<AudioDevice> offered;
    // The first device wins for each id: the list [A "Mic", B, A "Mic (2)"] gives A "Mic" and B.
    QSet<QString> seen;
    for (const AudioDevice &device : m_deviceManager.availableDevices) {
        if (seen.contains(device.id))
            continue;
        seen.insert(device.id);
        offered.append(device);
    }
    // The sound server is away: the choice is kept, so the menu shows it.
    const std::optional<AudioDevice> &selected = m_deviceManager.selectedDevice;
    if (m_deviceManager.listingFailed && selected && !seen.contains(selected->id))
        offered.append(*selected);
    return offered;
}

QList<AudioSettingsState::DeviceEntry> AudioSettingsState::deviceEntries() const
{
    // The entry with no id comes first and stands for the system default.
    QList<DeviceEntry> entries{{std::nullopt, t.audio.auto_()}};
    for (const AudioDevice &device : offeredDevices())
        entries.append({device.id, device.label});
    return entries;
}

std::optional<QString> AudioSettingsState::selectedEntry() const
{
    const std::optional<AudioDevice> &selected = m_deviceManager.selectedDevice;
    if (!selected)
        return std::nullopt;
    // This gives none when the selected device is not offered, so the menu falls back to Default.
    for (const AudioDevice &device : offeredDevices()) {
        if (device.id == selected->id)
            return device.id;
    }
    return std::nullopt;
}

QCoro::Task<> AudioSettingsState::loadDevices()
{
    QPointer<AudioSettingsState> self(this);
    // A local reference, so the manager stays reachable after an await even if this object was
    // destroyed.
    RemoteDeviceManager &devices = m_deviceManager;
    auto selected = devices.loadSelectedDevice();
    co_await selected;
    auto listing = devices.refreshAvailableDevices();
    co_await listing;
    // A listing that failed says nothing about the chosen device.
    if (devices.selectedDevice && !devices.listingFailed) {
        const QString id = devices.selectedDevice->id;
        // Looks in the raw list, because the device choice is judged only when listing succeeded.
        const bool listed = std::any_of(devices.availableDevices.begin(), devices.availableDevices.end(),
                                        [&](const AudioDevice &device) { return device.id == id; });
        if (!listed) {
            auto reset = devices.setSelectedDevice(std::nullopt);
            co_await reset;
        }
    }
    if (!self)
        co_return;
    // The flag is cleared only here. If any await throws, the spinner stays up.
    m_isLoading = false;
    emit changed();
}

QCoro::Task<> AudioSettingsState::chooseDevice(std::optional<QString> id)
{
    // An id that is none, or one that no offered device has, leaves `chosen` empty and stores
    // Default.
    std::optional<AudioDevice> chosen;
    for (const AudioDevice &device : offeredDevices()) {
        if (id && device.id == *id) {
            chosen = device;
            break;
        }
    }
    auto save = m_deviceManager.setSelectedDevice(chosen);
    co_await save;
}
