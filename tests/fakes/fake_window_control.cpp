/*
 * Backs the fake window with plain fields. Each interface operation appends its name to the call
 * log and updates state. The simulate methods change state and emit both the generic windowEvent
 * and the matching specific signal. show, focus and hide change focus only through simulateFocus
 * and simulateBlur, so focus signals fire only on a real change. close takes the same path as a
 * user's close request.
 */
#include "fakes/fake_window_control.h"

namespace fakes {

QCoro::Task<> FakeWindowControl::waitUntilReadyToShow(platform::WindowOptions options)
{
    m_calls.append(QStringLiteral("waitUntilReadyToShow"));
    // Only the options that are set overwrite the current title bar style and size; unset options
    // keep the earlier values.
    if (options.titleBarStyle)
        m_titleBarStyle = *options.titleBarStyle;
    if (options.size)
        m_size = *options.size;
    m_readyToShow = true;
    co_return;
}

void FakeWindowControl::setSize(QSize size)
{
    m_calls.append(QStringLiteral("setSize"));
    m_size = size;
}

void FakeWindowControl::setPosition(QPoint position)
{
    m_calls.append(QStringLiteral("setPosition"));
    m_position = position;
}

void FakeWindowControl::center(platform::CenterOn display)
{
    // The two targets are logged under different names so tests can tell them apart; the stored
    // position is left unchanged.
    m_calls.append(display == platform::CenterOn::PrimaryDisplay ? QStringLiteral("center")
                                                                 : QStringLiteral("centerUnderPointer"));
}

void FakeWindowControl::setTitleBarStyle(platform::TitleBarStyle style)
{
    m_calls.append(QStringLiteral("setTitleBarStyle"));
    m_titleBarStyle = style;
}

void FakeWindowControl::show()
{
    m_calls.append(QStringLiteral("show"));
    m_visible = true;
    if (!m_focused)
        simulateFocus();
}

// Unlike show, this leaves focus as it is and emits no signal.
void FakeWindowControl::showWithoutFocus()
{
    m_calls.append(QStringLiteral("showWithoutFocus"));
    m_visible = true;
}

void FakeWindowControl::hide()
{
    m_calls.append(QStringLiteral("hide"));
    m_visible = false;
    if (m_focused)
        simulateBlur();
}

void FakeWindowControl::focus()
{
    m_calls.append(QStringLiteral("focus"));
    m_visible = true;
    if (!m_focused)
        simulateFocus();
}

void FakeWindowControl::setResizable(bool resizable)
{
    m_calls.append(QStringLiteral("setResizable"));
    m_resizable = resizable;
}

void FakeWindowControl::setMaximizable(bool maximizable)
{
    m_calls.append(QStringLiteral("setMaximizable"));
    m_maximizable = maximizable;
}

void FakeWindowControl::setMinimizable(bool minimizable)
{
    m_calls.append(QStringLiteral("setMinimizable"));
    m_minimizable = minimizable;
}

void FakeWindowControl::setVisibleOnAllWorkspaces(bool visible)
{
    m_calls.append(QStringLiteral("setVisibleOnAllWorkspaces"));
    m_visibleOnAllWorkspaces = visible;
}

void FakeWindowControl::setPreventClose(bool preventClose)
{
    m_calls.append(QStringLiteral("setPreventClose"));
    m_preventClose = preventClose;
}

void FakeWindowControl::close()
{
    m_calls.append(QStringLiteral("close"));
    simulateCloseRequest();
}

void FakeWindowControl::simulateCloseRequest()
{
    // Both close signals fire even when closing is prevented, so listeners see every request. Only
    // the hiding and the blur depend on prevent-close.
    emit windowEvent(QStringLiteral("close"));
    emit windowClose();
    if (m_preventClose)
        return;
    m_visible = false;
    if (m_focused)
        simulateBlur();
}

void FakeWindowControl::simulateMove(QPoint position)
{
    // The position is stored before the signals fire, so a handler that reads position() sees the
    // new value.
    m_position = position;
    emit windowEvent(QStringLiteral("moved"));
    emit windowMoved();
}

void FakeWindowControl::simulateFocus()
{
    m_focused = true;
    emit windowEvent(QStringLiteral("focus"));
    emit windowFocus();
}

void FakeWindowControl::simulateBlur()
{
    m_focused = false;
    emit windowEvent(QStringLiteral("blur"));
    emit windowBlur();
}

}
