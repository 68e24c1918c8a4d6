#pragma once

#include "platform/method_channel.h"
#include "platform/value.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

namespace platform {

class Engine;

// What an engine runs when it starts: the host passes murmeloAppMain, tests
// pass their own.
using AppEntry = std::function<void(Engine &engine, const QStringList &arguments)>;

// The window an engine belongs to: its id (0 for the main window) and the JSON
// argument string it was created with (empty for the main window).
struct CurrentWindow
{
    qint64 id = 0;
    QString argument;
};

// Extra windows, each an own engine in this process. An extra window's engine
// starts the app entry with ["multi_window", id, json] and stays hidden until
// the app shows it; engines reach each other only through `invokeMethod` on
// channels the other engine serves.
class MultiWindow : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 mainWindowId = 0;
    // The channel on which a window answers the calls that other windows
    // address to the window itself (its method handler).
    static constexpr const char *windowMethodChannel = "multi_window/window_method";

    explicit MultiWindow(AppEntry entry, QObject *parent = nullptr);
    ~MultiWindow() override;

    // The shared facility. The host installs it with the main engine; it stays
    // the caller's to own and to clear again.
    static MultiWindow &instance();
    static void setInstance(MultiWindow *facility);

    void setMainEngine(Engine *engine);

    // Starts an extra window's engine; answers the new window's id.
    QCoro::Task<qint64> createWindow(QString argument);

    Engine *engine(qint64 windowId) const;
    QList<qint64> extraWindowIds() const;

    // Throws PlatformException("window_not_found") for an engine that is not ours.
    CurrentWindow currentWindow(const Engine &engine) const;

    // Calls `method` on the channel that window's engine serves. Throws
    // PlatformException("window_not_found") for an unknown or closed window and
    // MissingPluginException when that engine does not serve the channel.
    QCoro::Task<Value> invokeMethod(qint64 windowId, QString channel, QString method, Value arguments = {});

    // Installs that window's method handler. Throws
    // PlatformException("window_not_found") for an unknown or closed window.
    void setWindowMethodHandler(qint64 windowId, MethodHandler handler);

    // Ends an extra window and its engine; unknown ids are ignored.
    void closeWindow(qint64 windowId);

signals:
    // Emitted before the app entry runs, so the host can register the platform
    // plug-ins on every engine.
    void engineCreated(platform::Engine *engine);
    void windowClosed(qint64 windowId);

private:
    struct ExtraWindow
    {
        Engine *engine = nullptr;
        QString argument;
    };

    AppEntry m_entry;
    QPointer<Engine> m_mainEngine;
    QMap<qint64, ExtraWindow> m_windows;
    qint64 m_nextId = 1;
};

}
