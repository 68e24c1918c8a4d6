/*
 * Makes blocking D-Bus calls to read the accessibility tree. The bus address is asked of the
 * session bus, while children and states of a node are asked on a connection the caller opened to
 * that address. Each call returns nullopt on an error reply, a timeout or a reply without
 * arguments. Callers can therefore tell a failed call apart from an empty result.
 */
#include "host/linux/atspi_calls.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace host::atspi {
namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");

}

std::optional<QString> busAddress(int timeoutMs)
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return std::nullopt;
    const QString launcher = QStringLiteral("org.a11y.Bus");
    const QString path = QStringLiteral("/org/a11y/bus");
    QDBusMessage request = QDBusMessage::createMethodCall(launcher, path, launcher, QStringLiteral("GetAddress"));
    const QDBusReply<QString> address = session.call(request, QDBus::Block, timeoutMs);
    // An empty address counts as no bus, the same as a failed call.
    if (!address.isValid() || address.value().isEmpty())
        return std::nullopt;
    return address.value();
}

std::optional<QList<Node>> children(QDBusConnection &bus, const Node &node, int timeoutMs)
{
    QDBusMessage request =
        QDBusMessage::createMethodCall(node.service, node.path, accessibleInterface, QStringLiteral("GetChildren"));
    const QDBusMessage reply = bus.call(request, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QList<Node> nodes;
    // The reply's first argument is an array of (service, object path) structures; each is read
    // into a Node, with the object path converted to a string.
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        Node child;
        QDBusObjectPath path;
        list.beginStructure();
        list >> child.service >> path;
        list.endStructure();
        child.path = path.path();
        nodes.append(child);
    }
    list.endArray();
    return nodes;
}

std::optional<quint64> states(QDBusConnection &bus, const Node &node, int timeoutMs)
{
    QDBusMessage request =
        QDBusMessage::createMethodCall(node.service, node.path, accessibleInterface, QStringLiteral("GetState"));
    const QDBusMessage reply = bus.call(request, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QList<uint> words;
    reply.arguments().constFirst().value<QDBusArgument>() >> words;
    quint64 bits = 0;
    // GetState returns the state set as 32-bit words, lowest first, and only the first two are
    // kept. For example, words {1, 2} give 1 | (2 << 32), which sets bit 0 and bit 33.
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        bits |= quint64(words.at(i)) << (32 * i);
    return bits;
}

}
