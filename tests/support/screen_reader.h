#pragma once

#include "host/linux/atspi_calls.h"

#include <QDBusConnection>
#include <QString>
#include <optional>

// What a screen reader sees of a program over the desktop's accessibility bus
// (AT-SPI): its windows and controls by their accessible names, their states,
// and the actions it does on them. The program lays itself out as it likes; a
// control is found by what it is called, wherever it was drawn.
namespace e2e {

// A screen reader running on the desktop while this lives: it turns the
// accessibility bus on, and programs started meanwhile put their controls on it.
class ScreenReaderRunning
{
public:
    ScreenReaderRunning();
    ~ScreenReaderRunning();
    ScreenReaderRunning(const ScreenReaderRunning &) = delete;
    ScreenReaderRunning &operator=(const ScreenReaderRunning &) = delete;

    // False when this desktop has no accessibility bus.
    bool isRunning() const { return m_running; }

private:
    bool m_running = false;
};

class ScreenReader
{
public:
    // One object in the program's accessibility tree.
    using Element = host::atspi::Node;

    explicit ScreenReader(qint64 pid);

    // The first visible element of that exact name, windows and controls
    // alike; none while the program has not drawn it (or is not on the bus yet).
    std::optional<Element> find(const QString &name);
    // A top-level window of that name that is shown: a question, say.
    bool showsWindow(const QString &name);
    // Whether the element is still there: a screen that redraws replaces its controls.
    bool exists(const Element &element);
    bool isChecked(const Element &element);
    // Whether the program holds one of its windows as the active one: it has
    // taken in the window manager's focus, and keys typed go to that window.
    bool hasActiveWindow();
    // Its press (a button's click, a toggle's switch), as a screen reader's user
    // activates a control.
    bool press(const Element &element);

private:
    std::optional<QDBusConnection> bus();
    std::optional<Element> application();
    QList<Element> children(const Element &element);
    QString name(const Element &element);
    std::optional<quint64> states(const Element &element);
    std::optional<Element> findBelow(const Element &element, const QString &name, int depth);
    // The program's shown top-level windows.
    QList<Element> shownWindows();

    qint64 m_pid;
    std::optional<QDBusConnection> m_bus;
    std::optional<Element> m_application;
};

}
