#pragma once

#include "host/window_level_backend.h"
#include "platform/method_channel.h"

#include <memory>

namespace host {

// "window_level_channel": the main window as a floating overlay that leaves
// the focus where it is, as a focusable window for the settings, and the
// application with or without a taskbar entry. Every answer is a Bool.
class WindowLevelPlugin
{
public:
    static constexpr const char *channelName = "window_level_channel";

    // Collection behaviours and style masks of the rules.
    static constexpr int allSpaces = 1;
    static constexpr int fullScreenAuxiliary = 256;
    static constexpr int focusableBehavior = 257;
    static constexpr int panelBehavior = 321;
    static constexpr int placedWindowBehavior = 329;
    static constexpr int focusableStyleMask = 15;
    static constexpr int panelStyleMask = 131;
    static constexpr int floatingLevel = 3;

    WindowLevelPlugin(platform::BinaryMessenger *messenger, std::unique_ptr<WindowLevelBackend> backend);
    ~WindowLevelPlugin();

    QCoro::Task<platform::Value> handleMethodCall(platform::MethodCall call);

    // The level a name stands for; floating for any other text.
    static int levelNamed(const QString &name);
    // The policy a name stands for; accessory for any other text.
    static ActivationPolicy policyNamed(const QString &name);

private:
    bool answer(const platform::MethodCall &call);

    platform::HostChannel m_channel;
    std::unique_ptr<WindowLevelBackend> m_backend;
};

}
