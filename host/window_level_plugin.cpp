/*
 * Maps each method of the window-level channel onto one backend call, with a placement built from
 * the class constants, and answers the backend's Bool. A missing or mistyped argument answers
 * false without touching the backend, and an unknown method throws NotImplementedException.
 */
#include "host/window_level_plugin.h"

#include "host/channel_arguments.h"
#include "platform/platform_exception.h"

#include <QHash>

namespace host {

WindowLevelPlugin::WindowLevelPlugin(platform::BinaryMessenger *messenger, std::unique_ptr<WindowLevelBackend> backend)
    : m_channel(QString::fromLatin1(channelName), messenger), m_backend(std::move(backend))
{
    m_channel.setMethodCallHandler([this](platform::MethodCall call) { return handleMethodCall(std::move(call)); });
}

WindowLevelPlugin::~WindowLevelPlugin()
{
    m_channel.setMethodCallHandler({});
}

int WindowLevelPlugin::levelNamed(const QString &name)
{
    static const QHash<QString, int> levels{
        {QStringLiteral("normal"), 0},       {QStringLiteral("floating"), 3},     {QStringLiteral("statusBar"), 25},
        {QStringLiteral("modalPanel"), 8},   {QStringLiteral("popUpMenu"), 101}, {QStringLiteral("screenSaver"), 1000},
    };
    // An unknown name, such as "desktop", gives level 3, the floating level.
    return levels.value(name, floatingLevel);
}

ActivationPolicy WindowLevelPlugin::policyNamed(const QString &name)
{
    if (name == QLatin1String("regular"))
        return ActivationPolicy::Regular;
    if (name == QLatin1String("prohibited"))
        return ActivationPolicy::Prohibited;
    return ActivationPolicy::Accessory;
}

QCoro::Task<platform::Value> WindowLevelPlugin::handleMethodCall(platform::MethodCall call)
{
    // answer runs to completion before the co_return, so the task finishes at once.
    co_return answer(call);
}

bool WindowLevelPlugin::answer(const platform::MethodCall &call)
{
    // The map is read once, and windowId and level are fetched up front for the methods that need
    // them.
    const platform::ValueMap map = arguments::asMap(call.arguments);
    const platform::Value windowId = map.value(QStringLiteral("windowId"));
    const platform::Value level = map.value(QStringLiteral("level"));
    const QString &method = call.method;

    if (method == QLatin1String("setActivationPolicy")) {
        const platform::Value policy = map.value(QStringLiteral("policy"));
        if (!arguments::isString(policy))
            return false;
        m_backend->setActivationPolicy(policyNamed(policy.toString()));
        return true;
    }
    if (method == QLatin1String("showWindowWithoutFocus"))
        return m_backend->showFirstWindowWithoutFocus({floatingLevel, allSpaces});
    if (method == QLatin1String("releaseFloating"))
        return m_backend->placeFirstWindow({0, fullScreenAuxiliary});
    if (method == QLatin1String("setWindowFocusMode")) {
        const platform::Value allowFocus = map.value(QStringLiteral("allowFocus"));
        if (!arguments::isBool(allowFocus))
            return false;
        // Focusable means style 15 (titled, closable, minimisable, resizable) with behaviour 257
        // (1+256). The panel uses style 131 (titled, closable, no focus) with behaviour 321
        // (1+64+256).
        if (allowFocus.toBool())
            return m_backend->setPanelFocus(true, focusableStyleMask, {floatingLevel, focusableBehavior});
        return m_backend->setPanelFocus(false, panelStyleMask, {floatingLevel, panelBehavior});
    }
    if (method == QLatin1String("setWindowLevel")) {
        if (!arguments::isInteger(windowId) || !arguments::isString(level))
            return false;
        // Behaviour 329 is 1+8+64+256, which adds transient and out of window cycling.
        return m_backend->placeWindow(windowId.toLongLong(), {levelNamed(level.toString()), placedWindowBehavior});
    }
    if (method == QLatin1String("setWindowLevelForCurrentWindow")) {
        // Floats the window whatever level the text names.
        if (!arguments::isString(level))
            return false;
        return m_backend->floatCurrentWindow({floatingLevel, allSpaces});
    }
    if (method == QLatin1String("showWindowOnActiveScreen")) {
        if (!arguments::isInteger(windowId))
            return false;
        return m_backend->showWindowOnActiveScreen(windowId.toLongLong(), {floatingLevel, allSpaces});
    }
    throw platform::NotImplementedException(method);
}

}
