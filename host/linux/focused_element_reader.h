#pragma once

#include "host/accessibility_backend.h"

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
// the channel's vocabulary: entries are text fields, text and terminals text
// areas, password text secure text fields; an editable element of another role
// has the subrole "ContentEditable". Without the bus, when no application on
// it has the active window, or when it does not answer in time, the read fails.
class AtSpiFocusedElement final : public FocusedElementReader
{
public:
    FocusedElement read() override;

    // The channel's role name of an AT-SPI role number; none for other roles.
    static std::optional<QString> roleName(uint atSpiRole);

private:
    struct Node
    {
        QString service;
        QString path;
    };

    std::optional<QDBusConnection> accessibilityBus();
    std::optional<QList<Node>> children(QDBusConnection &bus, const Node &node);
    std::optional<quint64> states(QDBusConnection &bus, const Node &node);
    std::optional<Node> focusedWithin(QDBusConnection &bus, const Node &node, int depth);
    bool outOfTime() const;

    QElapsedTimer m_started;
    int m_visited = 0;
};

}
