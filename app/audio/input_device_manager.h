#pragma once

#include "app/audio/audio_device.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <memory>
#include <optional>

class AudioCapture;

// The list of microphones and the user's choice among them. Device numbers
// change as devices come and go, so a device is known by the hash of its label;
// the choice ("Auto" when none) is kept in two preferences.
class InputDeviceManager : public QObject
{
    Q_OBJECT

public:
    explicit InputDeviceManager(AudioCapture &capture, QObject *parent = nullptr);

    static InputDeviceManager &instance();
    static void setInstance(std::unique_ptr<InputDeviceManager> manager);

    // Lists the devices at once (before the first suspension); removing the
    // preferences of a chosen device that is gone may complete later.
    QCoro::Task<> refreshAvailableDevices();
    // The chosen device as found in the current list, or none for Auto; while
    // the devices cannot be listed, the chosen device as stored.
    std::optional<AudioDevice> getSelectedDevice();
    QCoro::Task<> loadSelectedDevice();
    QCoro::Task<> saveSelectedDevice(std::optional<AudioDevice> device);
    std::optional<QString> getSelectedDeviceHash() const;
    std::optional<AudioDevice> getDeviceByHash(const QString &hash) const;

    static QString generateDeviceHash(const QString &label);

    const QList<AudioDevice> &availableDevices() const { return m_availableDevices; }
    const std::optional<AudioDevice> &selectedDevice() const { return m_selectedDevice; }
    // The last listing failed: no sound server answered.
    bool listingFailed() const { return m_listingFailed; }
    // The chosen device is missing from the listing of a server that has only
    // just answered; the choice is kept while the server adds its devices.
    bool awaitingDevices() const { return m_awaitingDevices; }

signals:
    void changed();

private:
    AudioCapture &m_capture;
    std::optional<AudioDevice> m_selectedDevice;
    QList<AudioDevice> m_availableDevices;
    QHash<QString, AudioDevice> m_devicesByHash;
    bool m_listingFailed = false;
    bool m_awaitingDevices = false;
};
