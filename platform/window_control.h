#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <optional>

namespace platform {

enum class TitleBarStyle { Normal, Hidden };

enum class CenterOn { PrimaryDisplay, DisplayUnderPointer };

// Applied by `waitUntilReadyToShow` before the window is first shown.
struct WindowOptions
{
    std::optional<QSize> size;
    std::optional<TitleBarStyle> titleBarStyle;
    bool center = false;
};

// Control of one engine's top-level window. Events are signals; each one is
// also reported through `windowEvent` by name ("close", "moved", "focus", "blur").
class WindowControl : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Completes once the window can be shown, with the options applied.
    virtual QCoro::Task<> waitUntilReadyToShow(WindowOptions options) = 0;

    virtual QSize size() const = 0;
    // Never larger than the part of the screen that windows may use: a bigger
    // size is cut down to it, title bar and border included.
    virtual void setSize(QSize size) = 0;
    // The top-left corner of the window's frame, in global coordinates.
    virtual QPoint position() const = 0;
    virtual void setPosition(QPoint position) = 0;
    virtual void center(CenterOn display) = 0;
    virtual void setTitleBarStyle(TitleBarStyle style) = 0;

    // `show` shows and focuses; `showWithoutFocus` leaves the focus where it is.
    virtual void show() = 0;
    virtual void showWithoutFocus() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    virtual bool isVisible() const = 0;
    virtual bool isFocused() const = 0;

    virtual void setResizable(bool resizable) = 0;
    virtual bool isResizable() const = 0;
    virtual void setMaximizable(bool maximizable) = 0;
    virtual void setMinimizable(bool minimizable) = 0;
    // A window of one size: the user can neither resize, maximise nor minimise it.
    void setFixedFrame()
    {
        setMaximizable(false);
        setMinimizable(false);
        setResizable(false);
    }
    // A window of one size that the user can still move, minimise and close.
    void setDialogFrame()
    {
        setMaximizable(false);
        setMinimizable(true);
        setResizable(false);
    }
    // On every workspace (virtual desktop) rather than the current one only.
    virtual void setVisibleOnAllWorkspaces(bool visible) = 0;

    // While on, a close attempt (close button, window manager, `close`) leaves
    // the window open and only emits `windowClose`.
    virtual void setPreventClose(bool preventClose) = 0;
    virtual bool isPreventClose() const = 0;
    virtual void close() = 0;

signals:
    void windowEvent(const QString &eventName);
    void windowClose();
    void windowMoved();
    void windowFocus();
    void windowBlur();
};

}
