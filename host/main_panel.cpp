/*
 * Wraps the main window so that it can show without taking focus. setAllowFocus switches both the
 * widget attribute and the window flag that prevent activation, and the constructor starts with
 * focus refused. An event filter on the window emits visibilityChanged on each show or hide.
 * reopen brings back a window that is hidden or minimised.
 */
#include "host/main_panel.h"

#include "platform/window_unminimize.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace host {

MainPanel::MainPanel(QWidget *window, QObject *parent) : QObject(parent), m_window(window)
{
    window->installEventFilter(this);
    setAllowFocus(false);
}

void MainPanel::setAllowFocus(bool allowFocus)
{
    m_allowFocus = allowFocus;
    // The flag is kept even after the window is gone, so allowFocus still reports the last
    // request.
    if (!m_window)
        return;
    m_window->setAttribute(Qt::WA_ShowWithoutActivating, !allowFocus);
    // Changed on the widget and its native window alike, so a visible window
    // keeps showing instead of being re-created.
    Qt::WindowFlags flags = m_window->windowFlags();
    flags.setFlag(Qt::WindowDoesNotAcceptFocus, !allowFocus);
    m_window->overrideWindowFlags(flags);
    if (QWindow *native = m_window->windowHandle())
        native->setFlags(flags);
}

bool MainPanel::isVisible() const
{
    return m_window && m_window->isVisible();
}

void MainPanel::reopen()
{
    // A window that is visible and not minimised is left alone: not raised, not activated.
    if (!m_window || (m_window->isVisible() && !m_window->isMinimized()))
        return;
    platform::unminimize(m_window);
    m_window->show();
    m_window->raise();
    if (m_allowFocus)
        m_window->activateWindow();
}

bool MainPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        emit visibilityChanged(event->type() == QEvent::Show);
    return false;
}

}
