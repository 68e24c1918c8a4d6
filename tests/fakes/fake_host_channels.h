#pragma once

#include "platform/method_channel.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace fakes {

// The host's hotkey, window-level and clipboard channels on one messenger,
// recording every call. Answers are scripted per method (true by default);
// a method listed in `failing` answers a PlatformException instead. Presses
// are sent to the app side as the host would send them.
class FakeHostChannels
{
public:
    static constexpr const char *hotkeyChannel = "global_hotkey_listener";
    static constexpr const char *windowLevelChannel = "window_level_channel";
    static constexpr const char *clipboardChannel = "clipboard_service";

    struct Call
    {
        QString channel;
        QString method;
        platform::Value arguments;
    };

    explicit FakeHostChannels(platform::BinaryMessenger &messenger);
    ~FakeHostChannels();

    // Stops serving one channel, as an engine without the plug-in would.
    void unserve(const QString &channel);

    // The methods called on a channel, in order.
    QStringList methods(const QString &channel) const;
    QList<Call> calls;
    QHash<QString, platform::Value> answers;
    QStringList failing;

    // "onShortPress", "onLongPress" or "onEscPress" to the app; waits for its answer.
    platform::Value press(const QString &method);

private:
    platform::BinaryMessenger &m_messenger;
};

}
