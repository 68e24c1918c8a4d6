/*
 * Tracks the listed input devices and the chosen one. Each listing is deduplicated by label hash,
 * and the sound server's session number decides whether a grace begins; weighChoice then decides
 * whether the chosen device is awaited or turns into Auto, and starts refreshWhenGraceEnds to look
 * once more when the grace ends. The choice lives in memory and in two preferences; each coroutine
 * holds a QPointer and stops after a suspension if the manager is gone.
 */
#include "app/audio/input_device_manager.h"

#include "app/support/preference_keys.h"
#include "app/audio/audio_capture.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/signal_awaiter.h"

#include <QPointer>

namespace {

std::unique_ptr<InputDeviceManager> &sharedManager()
{
    static std::unique_ptr<InputDeviceManager> manager;
    return manager;
}

QCoro::Task<> removeStoredChoice()
{
    auto &preferences = platform::Preferences::instance();
    co_await preferences.remove(prefkeys::selectedInputDeviceId.key());
    co_await preferences.remove(prefkeys::selectedInputDeviceLabel.key());
}

}

InputDeviceManager::InputDeviceManager(AudioCapture &capture, QObject *parent)
    : InputDeviceManager(capture, platform::Clock::system(), parent)
{
}

InputDeviceManager::InputDeviceManager(AudioCapture &capture, platform::Clock &clock, QObject *parent)
    : QObject(parent), m_capture(capture), m_clock(clock)
{
    // A device that disappears (or a new one) is seen at once, not only at the next poll.
    connect(&m_capture, &AudioCapture::devicesChanged, this, [this] {
        // Detached, since the signal handler cannot await the task.
        platform::startDetached(refreshAvailableDevices(), QStringLiteral("Refreshing input devices"));
    });
}

InputDeviceManager &InputDeviceManager::instance()
{
    auto &manager = sharedManager();
    // After setInstance(nullptr) the next call creates a fresh manager.
    if (!manager)
        manager = std::make_unique<InputDeviceManager>(AudioCapture::instance());
    return *manager;
}

void InputDeviceManager::setInstance(std::unique_ptr<InputDeviceManager> manager)
{
    sharedManager() = std::move(manager);
}

QString InputDeviceManager::generateDeviceHash(const QString &label)
{
    quint32 hash = 0;
    for (const char byte : label.toUtf8())
        hash = (hash * 31u + static_cast<quint8>(byte)) & 0x7FFFFFFFu;
    return QString::number(hash);
}

QCoro::Task<> InputDeviceManager::refreshAvailableDevices()
{
    QPointer self(this);
    QList<AudioDevice> devices;
    QHash<QString, AudioDevice> byHash;
    bool listed = true;
    quint64 session = 0;
    try {
        // The connection is the listing's own: read apart, a reconnect between
        // the two reads would file the old server's listing under the new one.
        const DeviceListing listing = m_capture.listDevices();
        session = listing.serverSession;
        for (const CaptureDevice &device : listing.devices) {
            AudioDevice entry{QString::number(device.number), device.name, generateDeviceHash(device.name)};
            // The first device of a name wins.
            if (byHash.contains(entry.hash))
                continue;
            byHash.insert(entry.hash, entry);
            devices.append(entry);
        }
    } catch (...) {
        platform::consoleLog(QStringLiteral("Error listing input devices: ") + currentExceptionText(std::current_exception()));
        devices.clear();
        byHash.clear();
        listed = false;
    }
    m_availableDevices = devices;
    m_devicesByHash = byHash;
    m_listingFailed = !listed;
    // A server that has just answered has not yet said which devices it has.
    if (!listed)
        m_graceEnd.reset();
    else if (!m_serverListed || session != m_listedSession)
        m_graceEnd = m_clock.steadyNow() + devicesGrace;
    m_serverListed = listed;
    m_listedSession = session;

    // A listing that failed (no sound server, or one restarting) says nothing
    // about the chosen device: only one that lists without it, after the
    // server's grace, clears the choice.
    if (weighChoice()) {
        // Cleared in memory before the preferences are removed, so a getSelectedDevice meanwhile
        // already answers Auto.
        m_selectedDevice.reset();
        co_await removeStoredChoice();
        if (!self)
            co_return;
        platform::consoleLog(QStringLiteral("Selected device no longer available, switched to Auto"));
    }
    emit changed();
}

bool InputDeviceManager::weighChoice()
{
    // Example with the 10 s grace: a server first answers at t = 0 without the chosen device, so
    // the grace ends at 10 s, the device is awaited and a watcher starts. A listing at 3 s that
    // holds it clears the grace and the wait. Otherwise the watcher refreshes at 10 s: same
    // session, so no new grace; the expired one is cleared, the device is missing and no longer
    // awaited, and true makes the caller switch to Auto.
    const bool listedNow = m_selectedDevice && m_devicesByHash.contains(m_selectedDevice->hash);
    if (m_graceEnd && (listedNow || m_clock.steadyNow() >= *m_graceEnd))
        m_graceEnd.reset();
    // After a failed listing m_serverListed is false, so nothing counts as missing and the choice
    // is kept.
    const bool missing = m_serverListed && m_selectedDevice && !listedNow;
    m_awaitingDevices = missing && m_graceEnd.has_value();
    if (m_awaitingDevices && !m_graceWatched) {
        m_graceWatched = true;
        platform::startDetached(refreshWhenGraceEnds(), QStringLiteral("Awaiting the chosen input device"));
    }
    return missing && !m_awaitingDevices;
}

QCoro::Task<> InputDeviceManager::refreshWhenGraceEnds()
{
    QPointer self(this);
    while (self && m_awaitingDevices && m_graceEnd) {
        // Rounded up so the wake-up never falls short of the grace end; m_graceEnd is read again
        // each turn, so a later grace means another sleep.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*m_graceEnd - m_clock.steadyNow());
        if (left.count() <= 0)
            break;
        auto pause = m_clock.sleep(left);
        co_await pause;
    }
    if (!self)
        co_return;
    // Cleared before refreshing, so the refresh's weighChoice can start a new watcher if a new
    // grace began.
    m_graceWatched = false;
    if (m_awaitingDevices) {
        auto refresh = refreshAvailableDevices();
        co_await refresh;
    }
}

QCoro::Task<> InputDeviceManager::untilDevicesSettled()
{
    QPointer self(this);
    while (self && m_awaitingDevices) {
        auto changed = platform::nextSignal(this, &InputDeviceManager::changed);
        co_await changed;
    }
}

std::optional<AudioDevice> InputDeviceManager::getSelectedDevice()
{
    // An awaited device is kept, but the default input records meanwhile.
    if (!m_selectedDevice || m_awaitingDevices)
        return std::nullopt;
    // Kept while the devices cannot be listed: it is the one recorded from once
    // the sound server lists it again.
    if (m_listingFailed)
        return m_selectedDevice;
    const auto found = m_devicesByHash.constFind(m_selectedDevice->hash);
    if (found == m_devicesByHash.constEnd()) {
        // A chosen device absent from a successful listing is dropped here in memory only; the
        // stored preferences stay.
        m_selectedDevice.reset();
        return std::nullopt;
    }
    if (found->id != m_selectedDevice->id)
        m_selectedDevice = *found;
    return m_selectedDevice;
}

QCoro::Task<> InputDeviceManager::loadSelectedDevice()
{
    QPointer self(this);
    bool failed = false;
    try {
        auto &preferences = platform::Preferences::instance();
        const std::optional<QString> id = co_await preferences.getString(prefkeys::selectedInputDeviceId.key());
        const std::optional<QString> label = co_await preferences.getString(prefkeys::selectedInputDeviceLabel.key());
        if (!self)
            co_return;
        // Both preferences are needed; with either missing the choice stays Auto. The hash is
        // recomputed from the stored label.
        if (id && label) {
            m_selectedDevice = AudioDevice{*id, *label, generateDeviceHash(*label)};
            weighChoice();
            emit changed();
        }
    } catch (...) {
        platform::consoleLog(QStringLiteral("Error loading selected device: ") + currentExceptionText(std::current_exception()));
        failed = true;
    }
    // Refreshed outside the catch block, since co_await may not appear inside a handler.
    if (failed && self) {
        auto refresh = refreshAvailableDevices();
        co_await refresh;
    }
}

QCoro::Task<> InputDeviceManager::saveSelectedDevice(std::optional<AudioDevice> device)
{
    QPointer self(this);
    // Set and weighed before the preferences are written, so the choice applies at once; a failed
    // write is only logged and the in-memory choice stays.
    m_selectedDevice = device;
    weighChoice();
    try {
        auto &preferences = platform::Preferences::instance();
        if (device) {
            co_await preferences.setString(prefkeys::selectedInputDeviceId.key(), device->id);
            co_await preferences.setString(prefkeys::selectedInputDeviceLabel.key(), device->label);
        } else {
            co_await removeStoredChoice();
        }
    } catch (...) {
        platform::consoleLog(QStringLiteral("Error saving selected device: ") + currentExceptionText(std::current_exception()));
    }
    if (self)
        emit changed();
}

std::optional<QString> InputDeviceManager::getSelectedDeviceHash() const
{
    if (!m_selectedDevice || m_awaitingDevices)
        return std::nullopt;
    return m_selectedDevice->hash;
}

std::optional<AudioDevice> InputDeviceManager::getDeviceByHash(const QString &hash) const
{
    const auto found = m_devicesByHash.constFind(hash);
    if (found == m_devicesByHash.constEnd())
        return std::nullopt;
    return *found;
}
