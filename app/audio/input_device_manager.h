#pragma once

#include "app/audio/audio_device.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <chrono>
#include <memory>
#include <optional>

class AudioCapture;

namespace platform {
class Clock;
}

// The list of microphones and the user's choice among them. Device numbers
// change as devices come and go, so a device is known by the hash of its label;
// the choice ("Auto" when none) is kept in two preferences.
class InputDeviceManager : public QObject
{
    Q_OBJECT

public:
    // How long a sound server that has just answered (at start, or back after
    // a restart) may take to list the chosen device before it counts as
    // unplugged: PipeWire's session manager adds devices over the moments after
    // the server answers, a Bluetooth headset over seconds.
    static constexpr std::chrono::seconds devicesGrace{10};

    explicit InputDeviceManager(AudioCapture &capture, QObject *parent = nullptr);
    InputDeviceManager(AudioCapture &capture, platform::Clock &clock, QObject *parent = nullptr);

    static InputDeviceManager &instance();
    static void setInstance(std::unique_ptr<InputDeviceManager> manager);

    // Lists the devices at once (before the first suspension); removing the
    // preferences of a chosen device that is gone may complete later.
    QCoro::Task<> refreshAvailableDevices();
    // The chosen device as found in the current list, or none for Auto; while
    // the devices cannot be listed, the chosen device as stored; none while
    // the chosen device is awaited (the default input records meanwhile).
    std::optional<AudioDevice> getSelectedDevice();
    QCoro::Task<> loadSelectedDevice();
    QCoro::Task<> saveSelectedDevice(std::optional<AudioDevice> device);
    // None while the chosen device is awaited, as getSelectedDevice answers.
    std::optional<QString> getSelectedDeviceHash() const;
    std::optional<AudioDevice> getDeviceByHash(const QString &hash) const;

    static QString generateDeviceHash(const QString &label);

    // Completes once the chosen device is no longer awaited: it was listed,
    // or the grace ended without it.
    QCoro::Task<> untilDevicesSettled();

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
    // Weighs the chosen device against the current listing: awaited while a
    // server that has just answered may still add it (its grace ends once it
    // lists it). Whether it is missing from a server past its grace.
    bool weighChoice();
    // Refreshes when the grace ends, so that a chosen device still missing
    // turns into Auto even when no further listing comes.
    QCoro::Task<> refreshWhenGraceEnds();

    AudioCapture &m_capture;
    platform::Clock &m_clock;
    std::optional<AudioDevice> m_selectedDevice;
    QList<AudioDevice> m_availableDevices;
    QHash<QString, AudioDevice> m_devicesByHash;
    bool m_listingFailed = false;
    bool m_awaitingDevices = false;
    // Whether the server that answers now has listed its devices before.
    bool m_serverListed = false;
    // The sound server's connection that the last listing came from.
    quint64 m_listedSession = 0;
    // Until when a server that has just answered may still add the chosen device.
    std::optional<std::chrono::steady_clock::time_point> m_graceEnd;
    bool m_graceWatched = false;
};
