#pragma once

#include "app/audio/audio_device.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <optional>

// The main window's input devices and the user's choice, for the audio card.
// The choice changes here before the main window confirms it.
class RemoteDeviceManager : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    static RemoteDeviceManager &instance();

    // None: "Auto", the system's default input.
    std::optional<AudioDevice> selectedDevice;
    // At most one device per id, in the order the main window listed them.
    QList<AudioDevice> availableDevices;
    // The last listing failed (the sound server is away): the empty list says
    // nothing about the chosen device, which is kept.
    bool listingFailed = false;

    QCoro::Task<> loadSelectedDevice();
    QCoro::Task<> refreshAvailableDevices();
    QCoro::Task<> setSelectedDevice(std::optional<AudioDevice> device);

    static QString generateDeviceHash(const QString &label);

signals:
    void changed();
};
