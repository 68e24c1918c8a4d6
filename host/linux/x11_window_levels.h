#pragma once

#include "host/window_level_backend.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>

class QWidget;

namespace host {

class MainPanel;
class X11Display;

// Window levels on X11 through the window manager's EWMH states: a level
// above normal keeps the window above others, "on every desktop" makes it
// sticky, and without a regular activation policy the main panel has no
// taskbar entry. A window manager forgets a window's states when it is hidden,
// so they are written again before each show.
class X11WindowLevels final : public QObject, public WindowLevelBackend
{
    Q_OBJECT

public:
    X11WindowLevels(std::shared_ptr<X11Display> display, MainPanel &panel);

    void setActivationPolicy(ActivationPolicy policy) override;
    bool showFirstWindowWithoutFocus(WindowPlacement placement) override;
    bool placeFirstWindow(WindowPlacement placement) override;
    bool setPanelFocus(bool allowFocus, int styleMask, WindowPlacement placement) override;
    bool placeWindow(qint64 windowId, WindowPlacement placement) override;
    bool floatCurrentWindow(WindowPlacement placement) override;
    bool showWindowOnActiveScreen(qint64 windowId, WindowPlacement placement) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct States
    {
        bool above = false;
        bool sticky = false;
        bool skipTaskbar = false;
    };

    void place(QWidget *window, WindowPlacement placement);
    void apply(QWidget *window);
    void writeBeforeShow(QWidget *window);
    void sendChange(QWidget *window, bool add, const char *first, const char *second = nullptr);
    void sendDesktop(QWidget *window, unsigned long desktop);
    States &statesOf(QWidget *window);
    QWidget *windowNumbered(qint64 windowId) const;

    std::shared_ptr<X11Display> m_display;
    QPointer<MainPanel> m_panel;
    QHash<QObject *, States> m_states;
    bool m_regular = false;
};

}
