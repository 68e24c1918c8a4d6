/*
 * Finds the focused element by walking the AT-SPI tree from the registry's desktop root. Each
 * application's windows are checked for the active state, and the first active window is searched
 * depth-first for a node with the focused state. That node's role and states are then turned into
 * a FocusedElement. A whole read shares one timer and one count of visited nodes, both reset at
 * the start of read(), so the walk stops early on large or slow trees.
 */
#include "host/linux/focused_element_reader.h"

#include "host/linux/atspi_calls.h"

#include <QDBusMessage>
#include <QDBusReply>

namespace host {
namespace {

// Each D-Bus call waits at most this long. The read budget is checked only before each step of the
// walk, so a read can run past it by the calls made after the last check.
constexpr int callTimeoutMs = 250;
constexpr qint64 readBudgetMs = 500;
// maxDepth bounds recursion in focusedWithin; maxNodes bounds the number of children calls, which
// are counted in m_visited.
constexpr int maxDepth = 40;
constexpr int maxNodes = 3000;

using atspi::has;

// AT-SPI roles (at-spi2-core's atspi-constants.h).
constexpr uint roleComboBox = 11;
constexpr uint rolePasswordText = 40;
constexpr uint roleTerminal = 60;
constexpr uint roleText = 61;
constexpr uint roleEditBar = 77;
constexpr uint roleEntry = 79;

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");

}

std::optional<QString> AtSpiFocusedElement::roleName(uint atSpiRole)
{
    switch (atSpiRole) {
    case roleEntry:
    case roleEditBar:
        return QStringLiteral("AXTextField");
    case roleText:
        return QStringLiteral("AXTextArea");
    case roleTerminal:
        return QStringLiteral("AXTerminal");
    case roleComboBox:
        return QStringLiteral("AXComboBox");
    case rolePasswordText:
        return QStringLiteral("AXSecureTextField");
    default:
        return std::nullopt;
    }
}

FocusedElement AtSpiFocusedElement::describe(uint atSpiRole, quint64 atSpiStates)
{
    FocusedElement element{FocusedElement::Outcome::Found};
    // A role without a channel name becomes "AXUnknown", and the element still counts as found.
    element.role = roleName(atSpiRole).value_or(QStringLiteral("AXUnknown"));
    // A terminal says it is editable, but Ctrl+V does not paste there.
    if (atSpiRole != roleTerminal && has(atSpiStates, atspi::stateEditable))
        element.subrole = QStringLiteral("ContentEditable");
    return element;
}

bool AtSpiFocusedElement::outOfTime() const
{
    // Either limit ends the walk: more than 500 ms since read() started, or more than 3000
    // children calls.
    return m_started.elapsed() > readBudgetMs || m_visited > maxNodes;
}

std::optional<QDBusConnection> AtSpiFocusedElement::accessibilityBus()
{
    const std::optional<QString> address = atspi::busAddress(callTimeoutMs);
    if (!address)
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::connectToBus(*address, QStringLiteral("murmelo-a11y"));
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}

std::optional<QList<AtSpiFocusedElement::Node>> AtSpiFocusedElement::children(QDBusConnection &bus, const Node &node)
{
    // Only children calls count toward maxNodes; states calls do not.
    ++m_visited;
    return atspi::children(bus, node, callTimeoutMs);
}

std::optional<quint64> AtSpiFocusedElement::states(QDBusConnection &bus, const Node &node)
{
    return atspi::states(bus, node, callTimeoutMs);
}

std::optional<AtSpiFocusedElement::Node> AtSpiFocusedElement::focusedWithin(QDBusConnection &bus, const Node &node,
                                                                            int depth)
{
    // The window itself is depth 0, so nodes at depths 0 to 40 are examined, 41 levels in all.
    if (depth > maxDepth || outOfTime())
        return std::nullopt;
    // A window that is a text field itself has the focus itself.
    const std::optional<quint64> nodeStates = states(bus, node);
    if (nodeStates && has(*nodeStates, atspi::stateFocused))
        return node;
    const std::optional<QList<Node>> below = children(bus, node);
    // A node whose children cannot be read is treated as a leaf, and the search moves on to its
    // siblings.
    for (const Node &child : below.value_or(QList<Node>()))
        if (std::optional<Node> found = focusedWithin(bus, child, depth + 1))
            return found;
    return std::nullopt;
}

FocusedElement AtSpiFocusedElement::read()
{
    m_started.start();
    m_visited = 0;
    std::optional<QDBusConnection> bus = accessibilityBus();
    if (!bus)
        return {};
    const Node desktop{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    // Without the list of applications no window can be checked, so the read ends here.
    const std::optional<QList<Node>> applications = children(*bus, desktop);
    if (!applications)
        return {};
    for (const Node &application : *applications) {
        const std::optional<QList<Node>> windows = children(*bus, application);
        for (const Node &window : windows.value_or(QList<Node>())) {
            const std::optional<quint64> windowStates = states(*bus, window);
            if (!windowStates || !has(*windowStates, atspi::stateActive))
                continue;
            // The first active window ends the search whatever its outcome, so later applications
            // are never asked.
            const std::optional<Node> focused = focusedWithin(*bus, window, 0);
            // When no focused node lies under the active window, the result is NoElement if the
            // walk finished within its limits and Failed if a limit cut it short.
            if (!focused)
                return {outOfTime() ? FocusedElement::Outcome::Failed : FocusedElement::Outcome::NoElement};
            QDBusMessage request = QDBusMessage::createMethodCall(focused->service, focused->path, accessibleInterface,
                                                                  QStringLiteral("GetRole"));
            const QDBusReply<uint> role = bus->call(request, QDBus::Block, callTimeoutMs);
            // A failed GetRole still reports Found, but with no role or subrole set.
            if (!role.isValid())
                return {FocusedElement::Outcome::Found};
            // States that cannot be read count as none, so the element gets no ContentEditable
            // subrole.
            return describe(role.value(), states(*bus, *focused).value_or(0));
        }
    }
    // The front application is not on the bus (many X11 programs never are):
    // it cannot answer.
    return {};
}

}
