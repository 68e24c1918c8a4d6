/*
 * Declares a window fake for tests. It implements the platform window interface over in-memory
 * state, adds getters for state the interface does not expose, and offers simulate methods through
 * which a test acts as the user or the window manager. Tests can check both the logged call names
 * and the resulting state.
 */
#pragma once

#include "platform/window_control.h"

#include <QStringList>

namespace fakes {

// A window that exists only as state. Records every call by name in `calls()`;
// the simulate* operations play the user's and the window manager's part.
class FakeWindowControl final : public platform::WindowControl
{
    Q_OBJECT

public:
    using platform::WindowControl::WindowControl;

    // Completes without suspending: it applies the size and title bar style from the options and
    // marks the window ready.
    QCoro::Task<> waitUntilReadyToShow(platform::WindowOptions options) override;

    QSize size() const override { return m_size; }
    void setSize(QSize size) override;
    QPoint position() const override { return m_position; }
    void setPosition(QPoint position) override;
    void center(platform::CenterOn display) override;
    void setTitleBarStyle(platform::TitleBarStyle style) override;

    void show() override;
    void showWithoutFocus() override;
    void hide() override;
    void focus() override;
    bool isVisible() const override { return m_visible; }
    bool isFocused() const override { return m_focused; }

    void setResizable(bool resizable) override;
    bool isResizable() const override { return m_resizable; }
    void setMaximizable(bool maximizable) override;
    void setMinimizable(bool minimizable) override;
    void setVisibleOnAllWorkspaces(bool visible) override;
    // Not an override, so it can be reached only through the fake's own type, like the getters
    // below.
    bool isVisibleOnAllWorkspaces() const { return m_visibleOnAllWorkspaces; }

    void setPreventClose(bool preventClose) override;
    bool isPreventClose() const override { return m_preventClose; }
    // Logs the call, then behaves exactly like simulateCloseRequest.
    void close() override;

    // The user clicks the close button: closes unless prevent-close is on.
    void simulateCloseRequest();
    void simulateMove(QPoint position);
    void simulateFocus();
    void simulateBlur();

    const QStringList &calls() const { return m_calls; }
    platform::TitleBarStyle titleBarStyle() const { return m_titleBarStyle; }
    bool isMaximizable() const { return m_maximizable; }
    bool isMinimizable() const { return m_minimizable; }
    bool isReadyToShow() const { return m_readyToShow; }

private:
    QStringList m_calls;
    // Stays 800×600 until setSize or waitUntilReadyToShow supplies a size.
    QSize m_size{800, 600};
    QPoint m_position;
    platform::TitleBarStyle m_titleBarStyle = platform::TitleBarStyle::Normal;
    // The window starts hidden and unfocused; only the show, hide, focus and close calls and the
    // simulate methods change these.
    bool m_visible = false;
    bool m_focused = false;
    bool m_resizable = true;
    bool m_maximizable = true;
    bool m_minimizable = true;
    bool m_visibleOnAllWorkspaces = false;
    bool m_preventClose = false;
    bool m_readyToShow = false;
};

}
