/*
 * Runs extra windows as separate engines in one process and maps each window id to its engine and
 * creation argument; id 0 stands for the main engine given to setMainEngine. createWindow builds
 * the engine, announces it through engineCreated, then runs the app entry. closeWindow drops the
 * map entry first and then schedules the window and engine for deletion. invokeMethod and
 * setWindowMethodHandler find the target engine by id and work through its messenger. A
 * process-wide pointer, which the caller sets and clears, makes one facility reachable through
 * instance().
 */
#include "platform/multi_window.h"

#include "platform/engine.h"
#include "platform/exception.h"
#include "platform/method_channel.h"
#include "platform/platform_exception.h"

#include <QWidget>

namespace platform {
namespace {

MultiWindow *&sharedInstance()
{
    static MultiWindow *instance = nullptr;
    return instance;
}

PlatformException windowNotFound(qint64 windowId)
{
    return PlatformException(QStringLiteral("window_not_found"),
                             QStringLiteral("No window with id %1").arg(windowId));
}

}

MultiWindow::MultiWindow(AppEntry entry, QObject *parent) : QObject(parent), m_entry(std::move(entry)) {}

MultiWindow::~MultiWindow()
{
    // The ids are copied first because closeWindow erases from m_windows during the loop.
    const QList<qint64> ids = m_windows.keys();
    for (qint64 id : ids)
        closeWindow(id);
    // The shared pointer is cleared only if it still points here, so a facility installed later
    // stays in place.
    if (sharedInstance() == this)
        sharedInstance() = nullptr;
}

MultiWindow &MultiWindow::instance()
{
    MultiWindow *facility = sharedInstance();
    if (!facility)
        throw Exception(QStringLiteral("The multi-window facility is not set up"));
    return *facility;
}

void MultiWindow::setInstance(MultiWindow *facility)
{
    sharedInstance() = facility;
}

void MultiWindow::setMainEngine(Engine *engine)
{
    m_mainEngine = engine;
}

QCoro::Task<qint64> MultiWindow::createWindow(QString argument)
{
    // Ids start at 1 and are never reused, so 0 stays the main window: the first call yields 1 and
    // the next yields 2, even if window 1 was closed.
    const qint64 id = m_nextId++;
    auto *engine = new Engine(id, {QStringLiteral("multi_window"), QString::number(id), argument}, this);
    m_windows.insert(id, {engine, argument});
    emit engineCreated(engine);
    try {
        // If the app entry throws, the half-started window is closed and the exception passes on
        // to the awaiting caller.
        m_entry(*engine, engine->entryArguments());
    } catch (...) {
        closeWindow(id);
        throw;
    }
    if (QWidget *window = engine->window()) {
        // A window closed by the user ends its engine, as closeWindow does.
        window->setAttribute(Qt::WA_DeleteOnClose);
        // When the user closes the window it is deleted, and destroyed then removes the map entry.
        // closeWindow cuts this link first so it does not fire again.
        connect(window, &QObject::destroyed, this, [this, id] { closeWindow(id); });
    }
    co_return id;
}

Engine *MultiWindow::engine(qint64 windowId) const
{
    if (windowId == mainWindowId)
        return m_mainEngine.data();
    // An unknown id yields a default ExtraWindow, whose engine is null.
    return m_windows.value(windowId).engine;
}

QList<qint64> MultiWindow::extraWindowIds() const
{
    return m_windows.keys();
}

CurrentWindow MultiWindow::currentWindow(const Engine &engine) const
{
    if (&engine == m_mainEngine)
        return {mainWindowId, {}};
    const auto found = m_windows.constFind(engine.id());
    // Checking the pointer as well as the id rejects a foreign engine whose id happens to match an
    // extra window.
    if (found == m_windows.cend() || found->engine != &engine)
        throw windowNotFound(engine.id());
    return {engine.id(), found->argument};
}

QCoro::Task<Value> MultiWindow::invokeMethod(qint64 windowId, QString channel, QString method, Value arguments)
{
    Engine *target = engine(windowId);
    if (!target)
        throw windowNotFound(windowId);
    QCoro::Task<Value> pending = target->messenger()->call(std::move(channel), MethodCall{std::move(method), std::move(arguments)});
    co_return co_await pending;
}

void MultiWindow::setWindowMethodHandler(qint64 windowId, MethodHandler handler)
{
    Engine *target = engine(windowId);
    if (!target)
        throw windowNotFound(windowId);
    target->messenger()->setHandler(QString::fromLatin1(windowMethodChannel), std::move(handler));
}

void MultiWindow::closeWindow(qint64 windowId)
{
    const auto found = m_windows.find(windowId);
    if (found == m_windows.end())
        return;
    Engine *engine = found->engine;
    // The entry is erased first, so a repeat call for the same id, for example from a windowClosed
    // slot, returns at the lookup.
    m_windows.erase(found);
    if (QWidget *window = engine->window()) {
        window->disconnect(this);
        window->hide();
        window->deleteLater();
    }
    // Deletion is deferred, so the engine stays valid for code still on the stack until the event
    // loop runs.
    engine->deleteLater();
    emit windowClosed(windowId);
}

}
