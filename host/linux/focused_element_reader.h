#pragma once

#include "host/accessibility_backend.h"
#include "host/linux/atspi_calls.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <optional>

namespace host {

// Reads the focused element of the front application.
class FocusedElementReader
{
public:
    virtual ~FocusedElementReader() = default;
    virtual FocusedElement read() = 0;
};

// Asks AT-SPI, the desktop's accessibility bus: the active window of every
// application, then the focused element below it. AT-SPI roles are named in
// the channel's vocabulary: entries are text fields, text is a text area,
// password text a secure text field; an editable element of another role has
// the subrole "ContentEditable". A terminal is "AXTerminal" and never counts as
// editable: it pastes with Ctrl+Shift+V, so the Ctrl+V paste does not reach it.
// Without the bus, when no application on it has the active window, or when it
// does not answer in time, the read fails.
class AtSpiFocusedElement final : public FocusedElementReader
{
public:
    FocusedElement read() override;

    // The channel's role name of an AT-SPI role number; none for other roles.
    static std::optional<QString> roleName(uint atSpiRole);
    // The element found, from its AT-SPI role number and state bits.
    static FocusedElement describe(uint atSpiRole, quint64 atSpiStates);

private:
    using Node = atspi::Node;

    std::optional<QDBusConnection> accessibilityBus();
    std::optional<QList<Node>> children(QDBusConnection &bus, const Node &node);
    std::optional<quint64> states(QDBusConnection &bus, const Node &node);
    std::optional<Node> focusedWithin(QDBusConnection &bus, const Node &node, int depth);
    bool outOfTime() const;

    QElapsedTimer m_started;
    int m_visited = 0;
};

}
