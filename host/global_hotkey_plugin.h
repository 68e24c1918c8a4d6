#pragma once

#include "host/hotkey_backend.h"
#include "platform/method_channel.h"

#include <QObject>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

namespace platform {
class Clock;
}

namespace host {

// "global_hotkey_listener": turns each hold of the configured combination into
// one "onShortPress" or "onLongPress", and reports Escape while the main panel
// is visible. Never takes a hotkey key from other applications.
class GlobalHotkeyPlugin : public QObject, private HotkeyEvents
{
    Q_OBJECT

public:
    static constexpr const char *channelName = "global_hotkey_listener";
    static constexpr std::chrono::milliseconds longPressThreshold{500};

    GlobalHotkeyPlugin(platform::BinaryMessenger *messenger, std::unique_ptr<HotkeyBackend> backend,
                       platform::Clock &clock, QObject *parent = nullptr);
    ~GlobalHotkeyPlugin() override;

    QCoro::Task<platform::Value> handleMethodCall(platform::MethodCall call);

    // Escape is captured only while Esc listening is on and the panel shows.
    void setMainPanelVisible(bool visible);

    bool isListening() const { return m_isListening; }
    bool isEscListening() const { return m_isEscListening; }

private:
    bool startListening(const platform::Value &arguments);
    void stopListening();
    bool startEscListening();
    void stopEscListening();
    bool updateEscapeCapture();

    bool modifiersMatch(ModifierKeys held) const;
    void pressStart();
    void release();
    void resetHold();
    QCoro::Task<> watchLongPress(quint64 hold);
    void notify(const QString &method);

    void keyDown(int keyCode, ModifierKeys held, bool repeat) override;
    void keyUp(int keyCode) override;
    void modifiersChanged(ModifierKeys held) override;
    void keyboardResynced(ModifierKeys held, const QSet<int> &keysDown) override;
    void escapePressed(ModifierKeys held) override;

    platform::HostChannel m_channel;
    std::unique_ptr<HotkeyBackend> m_backend;
    platform::Clock &m_clock;

    bool m_isListening = false;
    bool m_keysCurrentlyHeld = false;
    bool m_longPressDetected = false;
    // Each hold gets a number; a long-press wait ends quietly when its hold is over.
    quint64 m_hold = 0;
    QStringList m_requiredModifiers{QStringLiteral("control"), QStringLiteral("option")};
    std::optional<int> m_requiredKeyCode;
    bool m_isEscListening = false;
    bool m_mainPanelVisible = false;
};

}
