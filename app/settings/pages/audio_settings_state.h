#pragma once

#include "app/audio/audio_device.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class RemoteConfigManager;
class RemoteDeviceManager;

// The audio card's rules: the microphone choice and the volume switch, both
// owned by the main window.
class AudioSettingsState : public QObject
{
    Q_OBJECT

public:
    struct DeviceEntry
    {
        // None: "Default", the system's default input.
        std::optional<QString> id;
        QString label;
    };

    AudioSettingsState(RemoteDeviceManager &deviceManager, RemoteConfigManager &configManager,
                       QObject *parent = nullptr);

    RemoteConfigManager &configManager() const { return m_configManager; }
    bool isLoading() const { return m_isLoading; }
    // "Default" first, then the first device of each id in list order; while
    // the devices cannot be listed, the kept choice.
    QList<DeviceEntry> deviceEntries() const;
    // The chosen entry: the selected device when it is offered, else Default.
    std::optional<QString> selectedEntry() const;

    // Reads the choice and the list; a chosen device that a working listing
    // no longer holds is replaced by Default in the main window.
    QCoro::Task<> loadDevices();
    QCoro::Task<> chooseDevice(std::optional<QString> id);

signals:
    void changed();

private:
    // The devices the menu offers, after "Default".
    QList<AudioDevice> offeredDevices() const;

    RemoteDeviceManager &m_deviceManager;
    RemoteConfigManager &m_configManager;
    bool m_isLoading = true;
};
