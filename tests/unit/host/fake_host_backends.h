/*
 * Fake host backends for the plug-in tests. FakeHotkeyBackend, FakeAccessibility and
 * FakeInputVolume hold a reference to a State struct passed in by the test. The test can therefore
 * keep steering and reading them after the plug-in has taken ownership of the fake itself.
 * FakePermissionPrompt likewise counts into an int it was given, while FakeWindowLevels keeps its
 * fields in itself. A referenced State or counter must outlive the fake that refers to it.
 */
#pragma once

#include <functional>

#include "host/accessibility_backend.h"
#include "host/hotkey_backend.h"
#include "host/input_volume_backend.h"
#include "host/window_level_backend.h"

#include <QStringList>

// Recording fakes of the host's backends. The test drives the keyboard through
// the events the plug-in registered, and reads what the plug-in asked for.
namespace hostfakes {

class FakeHotkeyBackend final : public host::HotkeyBackend
{
public:
    struct State
    {
        // Set when the plug-in calls setEvents; tests call through it, so it must be set before
        // they feed keys.
        host::HotkeyEvents *events = nullptr;
        bool watching = false;
        bool escapeCaptured = false;
        bool canWatch = true;
        bool canCaptureEscape = true;
        // Another program holds Escape: capturing it fails.
        bool escapeTaken = false;
        // Counts every startWatching call, failed ones included.
        int watchStarts = 0;
    };

    explicit FakeHotkeyBackend(State &state) : m_state(state) {}

    void setEvents(host::HotkeyEvents *events) override { m_state.events = events; }
    bool startWatching() override
    {
        ++m_state.watchStarts;
        // watching follows canWatch, so a refused start leaves it false.
        m_state.watching = m_state.canWatch;
        return m_state.canWatch;
    }
    void stopWatching() override { m_state.watching = false; }
    bool canCaptureEscape() const override { return m_state.canCaptureEscape; }
    bool setEscapeCaptured(bool captured) override
    {
        // Only capturing can fail: releasing always succeeds and clears the flag, while a refused
        // capture leaves escapeCaptured as it was.
        if (captured && m_state.escapeTaken)
            return false;
        m_state.escapeCaptured = captured;
        return true;
    }

private:
    State &m_state;
};

class FakeWindowLevels final : public host::WindowLevelBackend
{
public:
    // One line per request: "<operation> level=<n> behavior=<n>[ ...]".
    QStringList requests;
    // Answers the calls that act on the first or current window rather than on an id.
    bool hasWindows = true;
    // The calls that take a window id find only this id.
    qint64 knownWindowId = 42;

    void setActivationPolicy(host::ActivationPolicy policy) override
    {
        // The policy is logged as its integer value, without level or behaviour.
        requests.append(QStringLiteral("policy %1").arg(int(policy)));
    }
    bool showFirstWindowWithoutFocus(host::WindowPlacement placement) override
    {
        return record(QStringLiteral("showWithoutFocus"), placement, hasWindows);
    }
    bool placeFirstWindow(host::WindowPlacement placement) override
    {
        return record(QStringLiteral("placeFirst"), placement, hasWindows);
    }
    bool setPanelFocus(bool allowFocus, int styleMask, host::WindowPlacement placement) override
    {
        return record(QStringLiteral("panelFocus %1 style=%2").arg(allowFocus).arg(styleMask), placement, hasWindows);
    }
    bool placeWindow(qint64 windowId, host::WindowPlacement placement) override
    {
        return record(QStringLiteral("place %1").arg(windowId), placement, windowId == knownWindowId);
    }
    bool floatCurrentWindow(host::WindowPlacement placement) override
    {
        return record(QStringLiteral("floatCurrent"), placement, hasWindows);
    }
    bool showWindowOnActiveScreen(qint64 windowId, host::WindowPlacement placement) override
    {
        return record(QStringLiteral("activeScreen %1").arg(windowId), placement, windowId == knownWindowId);
    }

private:
    // A request that finds no window is answered false and leaves no line, so requests lists only
    // the ones that acted; placeWindow(7, ...) with knownWindowId 42 returns false and appends
    // nothing.
    bool record(const QString &operation, host::WindowPlacement placement, bool found)
    {
        if (found)
            requests.append(operation
                            + QStringLiteral(" level=%1 behavior=%2").arg(placement.level).arg(placement.collectionBehavior));
        return found;
    }
};

class FakeAccessibility final : public host::AccessibilityBackend
{
public:
    struct State
    {
        host::FocusedElement focused;
        bool trusted = false;
        bool settingsOpened = false;
        // Empty until the service first writes text.
        std::optional<QString> clipboard;
        // The clipboard keeps something else than what was put there.
        bool clipboardRefuses = false;
        bool eventSource = true;
        host::PasteEvents pasteEvents = host::PasteEvents::Ready;
        int pastesPosted = 0;
    };

    explicit FakeAccessibility(State &state) : m_state(state) {}

    host::FocusedElement focusedElement() override { return m_state.focused; }
    bool isTrusted() override { return m_state.trusted; }
    // Both trust queries answer the same flag, and neither opens anything.
    bool isTrustedPrompting() override { return m_state.trusted; }
    void openPermissionSettings() override { m_state.settingsOpened = true; }
    void setClipboardText(const QString &text) override
    {
        // With clipboardRefuses, reading back gives a different text from the one written, so a
        // service comparing them sees the copy fail.
        m_state.clipboard = m_state.clipboardRefuses ? QStringLiteral("something else") : text;
    }
    std::optional<QString> clipboardText() override { return m_state.clipboard; }
    bool openKeyEventSource() override { return m_state.eventSource; }
    host::PasteEvents createPasteEvents() override { return m_state.pasteEvents; }
    // Only posting counts; creating events leaves pastesPosted alone.
    void postPasteEvents() override { ++m_state.pastesPosted; }

private:
    State &m_state;
};

class FakePermissionPrompt final : public host::PermissionPrompt
{
public:
    FakePermissionPrompt(Choice choice, int &shown) : m_choice(choice), m_shown(shown) {}
    Choice ask() override
    {
        // Counts every ask into the caller's int and returns the same choice each time.
        ++m_shown;
        return m_choice;
    }

private:
    Choice m_choice;
    int &m_shown;
};

class FakeInputVolume final : public host::InputVolumeBackend
{
public:
    struct State
    {
        QList<host::InputDevice> devices;
        std::optional<host::InputDevice> defaultDevice;
        QHash<QString, float> volumes;
        host::VolumeReading::Outcome readOutcome = host::VolumeReading::Outcome::Read;
        host::VolumeWriteOutcome writeOutcome = host::VolumeWriteOutcome::Written;
        int status = -5;
        // Runs before each reading or write, on whichever thread calls: a
        // sound server slow to answer.
        std::function<void()> beforeAnswer;
    };

    explicit FakeInputVolume(State &state) : m_state(state) {}

    QList<host::InputDevice> inputDevices() override { return m_state.devices; }
    std::optional<host::InputDevice> defaultInputDevice() override { return m_state.defaultDevice; }
    host::VolumeReading readVolume(const host::InputDevice &device) override
    {
        if (m_state.beforeAnswer)
            m_state.beforeAnswer();
        // A device with no stored volume reads as 0, the default QHash::value gives, alongside
        // whatever outcome and status are set.
        return {m_state.readOutcome, m_state.volumes.value(device.id), m_state.status};
    }
    host::VolumeWrite writeVolume(const host::InputDevice &device, float volume) override
    {
        if (m_state.beforeAnswer)
            m_state.beforeAnswer();
        // Only a Written outcome stores the volume, so a failed write leaves the earlier reading
        // in place while still returning the set status.
        if (m_state.writeOutcome == host::VolumeWriteOutcome::Written)
            m_state.volumes[device.id] = volume;
        return {m_state.writeOutcome, m_state.status};
    }

private:
    State &m_state;
};

}
