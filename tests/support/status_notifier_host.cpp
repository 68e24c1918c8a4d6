/*
 * Acts as the StatusNotifierWatcher on the session bus, so tray icons register with it, and it
 * records each service name they give. A process's icon is found by matching those names against
 * each bus owner's pid. An entry's id is found by label in the icon's exported dbusmenu layout,
 * and the entry is acted on by sending Activate to the icon or a "clicked" Event to the menu.
 * Waits poll through QTest::qWaitFor, which processes events in between, so registrations that
 * arrive over the bus are handled during the wait.
 */
#include "support/status_notifier_host.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTest>

namespace e2e {
namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

// One entry of a menu layout, (ia{sv}av), and its children: the id of the
// first entry with that label.
std::optional<int> findEntry(const QDBusArgument &layout, const QString &label)
{
    // Reads one (ia{sv}av) node: its id, its properties, then the array of its children, each
    // wrapped in a variant.
    int id = 0;
    QVariantMap properties;
    layout.beginStructure();
    layout >> id >> properties;
    std::optional<int> found;
    // The node itself wins over its children. The children are still read, because the stream must
    // be consumed to the end of each structure before the next sibling can be read.
    if (properties.value(QStringLiteral("label")).toString() == label)
        found = id;
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        const std::optional<int> inChild = findEntry(child.variant().value<QDBusArgument>(), label);
        // Among the children, the first match in order is kept.
        if (!found)
            found = inChild;
    }
    layout.endArray();
    layout.endStructure();
    return found;
}

QString menuPathOf(const QString &service)
{
    QDBusInterface item(service, itemPath, itemInterface, QDBusConnection::sessionBus());
    const QString path = item.property("Menu").value<QDBusObjectPath>().path();
    // An empty path, as from a missing or unreadable Menu property, falls back to "/MenuBar".
    return path.isEmpty() ? QStringLiteral("/MenuBar") : path;
}

}

StatusNotifierHost::StatusNotifierHost()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Both steps must succeed; if the watcher name is already taken, the object is not registered
    // at all.
    m_serving = bus.registerService(watcherService)
        && bus.registerObject(watcherPath, this,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                                  | QDBusConnection::ExportAllSignals);
}

StatusNotifierHost::~StatusNotifierHost()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(watcherPath);
    bus.unregisterService(watcherService);
}

void StatusNotifierHost::RegisterStatusNotifierItem(const QString &service, const QDBusMessage &message)
{
    // Some icons name their object path instead of a service: the caller is the service then.
    const QString name = service.startsWith(QLatin1Char('/')) ? message.service() : service;
    // A repeated registration is appended again; itemOf returns the first name that matches.
    m_items.append(name);
    emit StatusNotifierItemRegistered(name);
}

// Host registrations are accepted and ignored; isHostRegistered always answers true.
void StatusNotifierHost::RegisterStatusNotifierHost(const QString &)
{
}

std::optional<QString> StatusNotifierHost::itemOf(qint64 pid) const
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    for (const QString &service : m_items) {
        // A name whose owner has left the bus is skipped; m_items itself is never pruned.
        if (bus->isServiceRegistered(service) && qint64(bus->servicePid(service).value()) == pid)
            return service;
    }
    return std::nullopt;
}

std::optional<int> StatusNotifierHost::entryId(const QString &service, const QString &label) const
{
    QDBusMessage layout = QDBusMessage::createMethodCall(service, menuPathOf(service), menuInterface,
                                                         QStringLiteral("GetLayout"));
    // Asks for the whole tree: parent id 0 (the root), recursion depth -1 (unlimited) and no
    // property filter. The reply is (revision, layout), so the layout is argument 1.
    layout << 0 << -1 << QStringList();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(layout);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return std::nullopt;
    return findEntry(reply.arguments().at(1).value<QDBusArgument>(), label);
}

bool StatusNotifierHost::clickIcon(qint64 pid, int timeoutMs)
{
    std::optional<QString> service;
    // Assigning inside the predicate keeps the found service for use after the wait.
    if (!QTest::qWaitFor([&] { return (service = itemOf(pid)).has_value(); }, timeoutMs))
        return false;
    QDBusMessage activate = QDBusMessage::createMethodCall(*service, itemPath, itemInterface, QStringLiteral("Activate"));
    // Activate takes the x and y of the click.
    activate << 100 << 100;
    // send does not wait for a reply: true only means the message was queued, not that the icon
    // acted on it.
    return QDBusConnection::sessionBus().send(activate);
}

std::optional<std::pair<QString, int>> StatusNotifierHost::waitForEntry(qint64 pid, const QString &label,
                                                                         int timeoutMs) const
{
    std::optional<QString> service;
    std::optional<int> id;
    const bool found = QTest::qWaitFor(
        [&] {
            // Both the service and the entry are read again on every poll, since the menu may gain
            // the entry after the icon has registered.
            service = itemOf(pid);
            id = service ? entryId(*service, label) : std::nullopt;
            return id.has_value();
        },
        timeoutMs);
    if (!found)
        return std::nullopt;
    return std::pair(*service, *id);
}

bool StatusNotifierHost::shows(qint64 pid, const QString &label, int timeoutMs) const
{
    return waitForEntry(pid, label, timeoutMs).has_value();
}

bool StatusNotifierHost::click(qint64 pid, const QString &label, int timeoutMs)
{
    const std::optional<std::pair<QString, int>> entry = waitForEntry(pid, label, timeoutMs);
    if (!entry)
        return false;
    const auto &[service, id] = *entry;
    QDBusMessage event = QDBusMessage::createMethodCall(service, menuPathOf(service), menuInterface,
                                                        QStringLiteral("Event"));
    // Event takes (id, event id, data variant, timestamp); the data is a variant holding 0 and the
    // timestamp is 0.
    event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QVariant(0))) << uint(0);
    return QDBusConnection::sessionBus().send(event);
}

}
