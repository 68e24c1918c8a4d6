#pragma once

#include "platform/window_control.h"

#include <QMargins>
#include <QPointer>
#include <QRect>

class QWidget;

namespace platform {

// Window control over a QWidget top-level window. One exists per window, a
// child of it: `of` finds or makes it, so every caller shares one prevent-close
// state and one set of events.
class WidgetWindowControl final : public WindowControl
{
    Q_OBJECT

public:
    static WidgetWindowControl *of(QWidget *window);

    QCoro::Task<> waitUntilReadyToShow(WindowOptions options) override;

    QSize size() const override;
    void setSize(QSize size) override;
    QPoint position() const override;
    void setPosition(QPoint position) override;
    void center(CenterOn display) override;
    void setTitleBarStyle(TitleBarStyle style) override;

    void show() override;
    void showWithoutFocus() override;
    void hide() override;
    void focus() override;
    bool isVisible() const override;
    bool isFocused() const override;

    void setResizable(bool resizable) override;
    bool isResizable() const override { return m_resizable; }
    void setMaximizable(bool maximizable) override;
    void setMinimizable(bool minimizable) override;
    void setVisibleOnAllWorkspaces(bool visible) override;

    void setPreventClose(bool preventClose) override { m_preventClose = preventClose; }
    bool isPreventClose() const override { return m_preventClose; }
    void close() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WidgetWindowControl(QWidget *window);

    void report(const QString &eventName, void (WindowControl::*signal)());
    void applyFrame();
    void applySize(QSize size);
    QRect availableArea() const;
    // The window manager's frame around the client; none before the first show.
    QMargins frameMargins() const;
    void scheduleFit();
    // Once the frame is known after a size was set, frame and all go inside the screen.
    void fitIntoScreen();

    QPointer<QWidget> m_window;
    bool m_frameless = false;
    bool m_maximizable = true;
    bool m_minimizable = true;
    bool m_resizable = true;
    bool m_preventClose = false;
    bool m_fitPending = false;
    bool m_fitScheduled = false;
};

}
