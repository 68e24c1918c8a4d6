/*
 * Holds an engine's id, entry arguments and window; the window is tracked through a QPointer, so
 * window() returns null once that widget is destroyed.
 */
#include "platform/engine.h"

#include <QWidget>

namespace platform {

Engine::Engine(qint64 id, QStringList entryArguments, QObject *parent)
    : QObject(parent), m_id(id), m_entryArguments(std::move(entryArguments))
{
}

Engine::~Engine() = default;

QWidget *Engine::window() const
{
    return m_window.data();
}

void Engine::setWindow(QWidget *window)
{
    m_window = window;
}

}
