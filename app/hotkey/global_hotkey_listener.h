#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>

namespace platform {
class BinaryMessenger;
class Clock;
}

// The app side of the host's hotkey plug-in: tells the host which combination
// to watch, switches Esc watching on and off, and runs the callbacks the
// recording window registered when the host reports a press. The host keeps
// watching until told to stop.
class MacOSHotkeyListener
{
public:
    using Callback = std::function<void()>;

    static constexpr const char *channelName = "global_hotkey_listener";

    explicit MacOSHotkeyListener(platform::Clock &clock);
    ~MacOSHotkeyListener();
    MacOSHotkeyListener(const MacOSHotkeyListener &) = delete;
    MacOSHotkeyListener &operator=(const MacOSHotkeyListener &) = delete;

    // The main window's listener, made on first use.
    static MacOSHotkeyListener &instance();

    // Watches the stored hotkey. Already listening: true, and the callbacks
    // given now are not taken (restartListening replaces them).
    QCoro::Task<bool> startListening(Callback onShortPress, Callback onLongPress = {});
    // Stops, waits 100 ms for the host to drop its watchers, and starts again
    // with the stored hotkey.
    QCoro::Task<bool> restartListening(Callback onShortPress, Callback onLongPress);
    void stopListening();
    // The callback is taken also when Esc watching is already on. False when
    // the host could not take Escape, or a stop came before its answer.
    QCoro::Task<bool> startEscListening(Callback onEscPress);
    // Also ends a start the host has not answered yet.
    void stopEscListening();
    // While the mode picker shows, Esc is the picker's: the host stops taking
    // it and a report already under way is dropped, so it cannot cancel a
    // recording. Esc watching comes back when the picker yields it.
    void yieldEscToPicker(bool yielded);
    void dispose();

    bool isListening() const { return m_isListening; }
    bool isEscListening() const { return m_isEscListening; }

private:
    void installHostCallHandler();

    platform::Clock &m_clock;
    QPointer<platform::BinaryMessenger> m_handlerMessenger;
    bool m_isListening = false;
    bool m_isEscListening = false;
    // Esc watching asked of the host and not stopped since, answered or not.
    bool m_escRequested = false;
    // Counts starts and stops; a start's late answer is stale once it moved on.
    quint64 m_escRequest = 0;
    bool m_escYielded = false;
    Callback m_onShortPress;
    Callback m_onLongPress;
    Callback m_onEscPress;
};

// The name other code knows the single listener by.
using GlobalHotkeyListener = MacOSHotkeyListener;
