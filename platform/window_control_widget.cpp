/*
 * Drives one QWidget top-level window through WindowControl, as a child of that widget that
 * watches it with an event filter. Sizes and centred positions are fitted into the screen's
 * available area once at the call and again when the window manager's frame is known, through
 * m_fitPending, scheduleFit and fitIntoScreen. applyFrame merges title-bar and button choices into
 * window flags, and the filter turns close, move and focus changes into the named and typed
 * signals.
 */
#include "platform/window_control_widget.h"

#include "platform/exception.h"
#include "platform/window_fit.h"
#include "platform/window_unminimize.h"
#include "platform/workspaces.h"

#include <QCloseEvent>
#include <QCoro/QCoroTimer>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace platform {

WidgetWindowControl *WidgetWindowControl::of(QWidget *window)
{
    // At most one controller per window: a direct child already there is reused, so repeated calls
    // share its state.
    if (auto *existing = window->findChild<WidgetWindowControl *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new WidgetWindowControl(window);
}

WidgetWindowControl::WidgetWindowControl(QWidget *window)
    : WindowControl(window), m_window(window), m_frameless(window->windowFlags().testFlag(Qt::FramelessWindowHint))
{
    window->installEventFilter(this);
}

QCoro::Task<> WidgetWindowControl::waitUntilReadyToShow(WindowOptions options)
{
    // The window is this object's parent; self tells after the wait whether it was deleted
    // meanwhile.
    QPointer self(this);
    if (options.titleBarStyle)
        setTitleBarStyle(*options.titleBarStyle);
    if (options.size)
        setSize(*options.size);
    if (options.center)
        center(CenterOn::PrimaryDisplay);
    // The native window exists from here on, so code that addresses it by its
    // window id works before the first show.
    m_window->winId();
    // A zero-length single-shot timer lets one event-loop turn pass, so events queued by the steps
    // above are handled before completion.
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await turn;
    if (!self)
        throw Exception(QStringLiteral("The window was closed before it was shown"));
}

QSize WidgetWindowControl::size() const
{
    return m_window->size();
}

void WidgetWindowControl::setSize(QSize size)
{
    // Fitted first with the frame margins known now; the pending fit redoes it once the window
    // manager's frame is there.
    applySize(fitIntoArea(QRect(m_window->pos(), size), frameMargins(), availableArea()).size());
    // The window manager's frame is known only once the window shows in it.
    m_fitPending = true;
    if (m_window->isVisible())
        scheduleFit();
}

void WidgetWindowControl::applySize(QSize size)
{
    // A fixed window gets the size as its fixed size, since resize stays clamped to equal minimum
    // and maximum.
    if (m_resizable)
        m_window->resize(size);
    else
        m_window->setFixedSize(size);
}

QRect WidgetWindowControl::availableArea() const
{
    const QScreen *screen = m_window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the area is as large as a widget can be.
    return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

QMargins WidgetWindowControl::frameMargins() const
{
    // For example, a frame (0,0)-(801,629) around a client (1,28)-(800,628) gives left 1, top 28,
    // right 1, bottom 1.
    const QRect frame = m_window->frameGeometry();
    const QRect client = m_window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

void WidgetWindowControl::scheduleFit()
{
    // Several moves and resizes in one event-loop turn queue a single fit.
    if (m_fitScheduled)
        return;
    m_fitScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_fitScheduled = false;
        fitIntoScreen();
    });
}

void WidgetWindowControl::fitIntoScreen()
{
    // No fit while hidden; the Show event schedules it again while one is still owed.
    if (!m_fitPending || !m_window->isVisible())
        return;
    const QMargins frame = frameMargins();
    // A framed window waits for its frame; its next move or resize brings it.
    if (!m_frameless && frame.isNull())
        return;
    // Cleared only once the frame is known, so each request is fitted once with the real margins.
    m_fitPending = false;
    const QRect client = m_window->geometry();
    const QRect fitted = fitIntoArea(client, frame, availableArea());
    if (fitted.size() != client.size())
        applySize(fitted.size());
    if (fitted.topLeft() != client.topLeft())
        m_window->move(fitted.topLeft() - QPoint(frame.left(), frame.top()));
}

QPoint WidgetWindowControl::position() const
{
    return m_window->pos();
}

void WidgetWindowControl::setPosition(QPoint position)
{
    m_window->move(position);
}

void WidgetWindowControl::center(CenterOn display)
{
    QScreen *screen = display == CenterOn::DisplayUnderPointer ? QGuiApplication::screenAt(QCursor::pos()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    // Centres the whole frame: an 800x600 frame in a 1920x1040 area starting at (0,40) lands at
    // (560,260).
    const QSize frame = m_window->frameGeometry().size();
    m_window->move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
    m_fitPending = true;
    if (m_window->isVisible())
        scheduleFit();
}

void WidgetWindowControl::setTitleBarStyle(TitleBarStyle style)
{
    m_frameless = style == TitleBarStyle::Hidden;
    applyFrame();
}

void WidgetWindowControl::show()
{
    // Cleared so a window once shown without focus takes the focus again.
    m_window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    unminimize(m_window);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void WidgetWindowControl::showWithoutFocus()
{
    // Mapped with a zero user time, which tells the window manager not to give
    // it the focus.
    m_window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    unminimize(m_window);
    m_window->show();
    m_window->raise();
}

void WidgetWindowControl::hide()
{
    m_window->hide();
}

void WidgetWindowControl::focus()
{
    m_window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    unminimize(m_window);
    if (!m_window->isVisible())
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool WidgetWindowControl::isVisible() const
{
    // A minimised window is out of sight: the next show brings it up.
    return m_window->isVisible() && !m_window->isMinimized();
}

bool WidgetWindowControl::isFocused() const
{
    return m_window->isActiveWindow();
}

void WidgetWindowControl::setResizable(bool resizable)
{
    m_resizable = resizable;
    if (resizable) {
        // Opening both limits undoes a fixed size left by setResizable(false) or applySize.
        m_window->setMinimumSize(0, 0);
        m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        m_window->setFixedSize(m_window->size());
    }
}

void WidgetWindowControl::setMaximizable(bool maximizable)
{
    m_maximizable = maximizable;
    applyFrame();
}

void WidgetWindowControl::setMinimizable(bool minimizable)
{
    m_minimizable = minimizable;
    applyFrame();
}

void WidgetWindowControl::setVisibleOnAllWorkspaces(bool visible)
{
    setOnAllWorkspaces(m_window, visible);
}

void WidgetWindowControl::close()
{
    m_window->close();
}

void WidgetWindowControl::applyFrame()
{
    constexpr Qt::WindowFlags frameHints = Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
        | Qt::WindowCloseButtonHint | Qt::WindowFullscreenButtonHint;
    // Every frame-related flag is cleared and rebuilt from the three settings; all other flags are
    // kept.
    Qt::WindowFlags flags = m_window->windowFlags() & ~frameHints;
    // Qt drops a frameless hint next to button hints, so a window without a
    // title bar carries none; single buttons only count in a customised frame.
    if (m_frameless) {
        flags |= Qt::FramelessWindowHint;
    } else if (!m_maximizable || !m_minimizable) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        flags.setFlag(Qt::WindowMaximizeButtonHint, m_maximizable);
        flags.setFlag(Qt::WindowMinimizeButtonHint, m_minimizable);
    }
    // Unchanged flags return early, since setWindowFlags hides the window.
    if (flags == m_window->windowFlags())
        return;
    // A shown window takes its new frame in place: hidden and shown again
    // before the window manager has taken it in, it can stay unmapped.
    if (QWindow *native = m_window->windowHandle(); native && m_window->isVisible()) {
        // overrideWindowFlags only records the flags on the widget; the native window is given
        // them separately.
        m_window->overrideWindowFlags(flags);
        native->setFlags(flags);
        return;
    }
    m_window->setWindowFlags(flags);
}

void WidgetWindowControl::report(const QString &eventName, void (WindowControl::*signal)())
{
    // A listener of windowEvent may delete this object; the typed signal is sent only if it
    // survives.
    QPointer self(this);
    emit windowEvent(eventName);
    if (self)
        emit(this->*signal)();
}

bool WidgetWindowControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Close: {
        // Read first: a listener may end the window.
        const bool prevent = m_preventClose;
        report(QStringLiteral("close"), &WindowControl::windowClose);
        if (prevent) {
            event->ignore();
            return true;
        }
        break;
    }
    case QEvent::Move:
        // A move while a fit is owed may bring the frame, so the fit is tried again.
        if (m_fitPending)
            scheduleFit();
        report(QStringLiteral("moved"), &WindowControl::windowMoved);
        break;
    case QEvent::Show:
    case QEvent::Resize:
        if (m_fitPending)
            scheduleFit();
        break;
    case QEvent::WindowActivate:
        report(QStringLiteral("focus"), &WindowControl::windowFocus);
        break;
    case QEvent::WindowDeactivate:
        report(QStringLiteral("blur"), &WindowControl::windowBlur);
        break;
    default:
        break;
    }
    // The widget still handles every event except a prevented close.
    return false;
}

}
