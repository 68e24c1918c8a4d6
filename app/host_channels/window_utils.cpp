/*
 * Sends the host's window-level channel its requests and works out where the recording window goes
 * by default. The taskbar entry, the release from floating and the activation policy are sent with
 * send and never awaited. setWindowFocusMode and showWindowWithoutFocus await invoke; the first
 * logs and swallows any failure, while the second lets a failure reach its caller. The recording
 * window's default corner is derived from the primary display's visible frame.
 */
#include "app/host_channels/window_utils.h"

#include "app/host_channels/host_messenger.h"
#include "app/ui/window_config.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/screen_info_gui.h"

using platform::debugLog;

namespace window_utils {
namespace {

// Built once from the shared channel name, so every request here goes to the same channel.
const QString channel = QString::fromLatin1(windowLevelChannel);

void setActivationPolicy(const QString &policy)
{
    host_channels::send(channel, QStringLiteral("setActivationPolicy"), platform::ValueMap{{QStringLiteral("policy"), policy}});
}

}

void hideFromDock()
{
    setActivationPolicy(QStringLiteral("accessory"));
}

void showInDock()
{
    setActivationPolicy(QStringLiteral("regular"));
}

void setWindowAsRegular()
{
    host_channels::send(channel, QStringLiteral("releaseFloating"));
}

QCoro::Task<> setWindowFocusMode(bool allowFocus)
{
    debugLog(QStringLiteral("setWindowFocusMode called with allowFocus: ") + (allowFocus ? QStringLiteral("true") : QStringLiteral("false")));
    try {
        auto call = host_channels::invoke(channel, QStringLiteral("setWindowFocusMode"),
                                          platform::ValueMap{{QStringLiteral("allowFocus"), allowFocus}});
        const platform::Value answer = co_await call;
        debugLog(QStringLiteral("setWindowFocusMode result: ") + answer.toString());
    } catch (...) {
        debugLog(QStringLiteral("Error in setWindowFocusMode: ") + currentExceptionText(std::current_exception()));
    }
}

QCoro::Task<bool> showWindowWithoutFocus()
{
    auto call = host_channels::invoke(channel, QStringLiteral("showWindowWithoutFocus"));
    const platform::Value answer = co_await call;
    // An answer that is not a real boolean, such as a null value, counts as false instead of being
    // converted.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

QPointF getOffsetRecordingWindow()
{
    // Uses the live screens; the overload that takes ScreenInfo runs the same computation on any
    // screen data it is given.
    return getOffsetRecordingWindow(platform::GuiScreenInfo());
}

QPointF getOffsetRecordingWindow(const platform::ScreenInfo &screens)
{
    // Global coordinates: the primary display need not start at 0,0, and its
    // panels are no place for the window.
    const double width = WindowConfig::getRecordingSize().width();
    const QRect area = screens.primaryDisplay().visibleFrame;
    // The right edge sits one sixteenth of the frame's width in from the frame's right, and the
    // top sits one ninth of its height below the frame's top. Example: a frame at (0,25) sized
    // 1600x900 and a width of 300 give x = 0+1600-300-100 = 1200 and y = 25+100 = 125.
    return {area.x() + area.width() - width - area.width() / 16.0, area.y() + area.height() / 9.0};
}

}
