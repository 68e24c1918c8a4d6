/*
 * Finds the controls of one process on the AT-SPI accessibility bus by accessible name, and
 * presses them as a screen reader's user would. ScreenReaderRunning sets the launcher's
 * ScreenReaderEnabled property for as long as it lives. ScreenReader opens its own connection to
 * the accessibility bus and caches it, along with the program's root element; each is looked up
 * again once it no longer answers. Lookups walk the tree depth-first from that root, reading names
 * and state bits with blocking calls that each wait at most callTimeoutMs. press reads the
 * element's action list and invokes Press or Toggle by its index.
 */
#include "support/screen_reader.h"

#include "host/linux/atspi_calls.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace e2e {
namespace {

// A busy program answers late; one that does not answer at all is retried by
// the caller's wait.
constexpr int callTimeoutMs = 10000;
// Bounds the recursion of findBelow: a tree deeper than 40 levels, or one whose children lead back
// to an ancestor, ends the search there with no result instead of recursing without end.
constexpr int maxDepth = 40;

using host::atspi::has;
using host::atspi::stateActive;
using host::atspi::stateChecked;
using host::atspi::stateVisible;

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString actionInterface = QStringLiteral("org.a11y.atspi.Action");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString launcherService = QStringLiteral("org.a11y.Bus");
const QString launcherPath = QStringLiteral("/org/a11y/bus");

// What a screen reader says on starting and on ending.
bool sayScreenReaderEnabled(bool enabled)
{
    // The property lives on the accessibility launcher on the session bus, not on the
    // accessibility bus itself, and is set through the standard Properties interface.
    QDBusMessage message = QDBusMessage::createMethodCall(launcherService, launcherPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Set"));
    message << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled")
            << QVariant::fromValue(QDBusVariant(enabled));
    // Blocks; an error reply or a timeout counts as failure just as no reply does.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, callTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}

ScreenReaderRunning::ScreenReaderRunning()
{
    // The && short-circuits: with no bus address the property is never set, m_running stays false
    // and the destructor sends nothing.
    m_running = host::atspi::busAddress(callTimeoutMs) && sayScreenReaderEnabled(true);
}

ScreenReaderRunning::~ScreenReaderRunning()
{
    // Only an enable that succeeded is undone.
    if (m_running)
        sayScreenReaderEnabled(false);
}

ScreenReader::ScreenReader(qint64 pid) : m_pid(pid)
{
}

std::optional<QDBusConnection> ScreenReader::bus()
{
    // A cached connection is reused while it stays connected; otherwise the bus address is looked
    // up again and a new connection is opened.
    if (m_bus && m_bus->isConnected())
        return m_bus;
    const std::optional<QString> address = host::atspi::busAddress(callTimeoutMs);
    if (!address)
        return std::nullopt;
    QDBusConnection connection = QDBusConnection::connectToBus(*address, QStringLiteral("e2e-screen-reader"));
    if (!connection.isConnected())
        return std::nullopt;
    m_bus = connection;
    return m_bus;
}

// The program's connection that serves its accessibility tree: it may hold
// others on the bus, as a client of other programs' trees.
std::optional<ScreenReader::Element> ScreenReader::application()
{
    // A cached root is kept only while its states still answer; a stale one is dropped first, so a
    // failed search below returns none rather than the old root.
    if (m_application && exists(*m_application))
        return m_application;
    m_application.reset();
    std::optional<QDBusConnection> connection = bus();
    if (!connection)
        return std::nullopt;
    QDBusConnectionInterface *names = connection->interface();
    const QDBusReply<QStringList> registered = names->registeredServiceNames();
    // Only unique names (those starting with ':') are tried. Among those owned by the pid, the
    // first whose root has children is taken. A failed reply gives an empty list, so the result is
    // none.
    for (const QString &service : registered.value()) {
        if (!service.startsWith(QLatin1Char(':')) || qint64(names->servicePid(service).value()) != m_pid)
            continue;
        const Element root{service, rootPath};
        if (!children(root).isEmpty()) {
            m_application = root;
            break;
        }
    }
    return m_application;
}

QList<ScreenReader::Element> ScreenReader::children(const Element &element)
{
    std::optional<QDBusConnection> connection = bus();
    // A missing bus and a failed call both give an empty list, so callers cannot tell "no
    // children" apart from "no answer".
    return connection ? host::atspi::children(*connection, element, callTimeoutMs).value_or(QList<Element>())
                      : QList<Element>();
}

QString ScreenReader::name(const Element &element)
{
    std::optional<QDBusConnection> connection = bus();
    if (!connection)
        return {};
    QDBusMessage request = QDBusMessage::createMethodCall(element.service, element.path,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
    request << accessibleInterface << QStringLiteral("Name");
    const QDBusReply<QDBusVariant> reply = connection->call(request, QDBus::Block, callTimeoutMs);
    // An unreadable name becomes an empty string, which never equals a non-empty wanted name.
    return reply.isValid() ? reply.value().variant().toString() : QString();
}

std::optional<quint64> ScreenReader::states(const Element &element)
{
    std::optional<QDBusConnection> connection = bus();
    return connection ? host::atspi::states(*connection, element, callTimeoutMs) : std::nullopt;
}

std::optional<ScreenReader::Element> ScreenReader::findBelow(const Element &element, const QString &wanted, int depth)
{
    if (depth > maxDepth)
        return std::nullopt;
    for (const Element &child : children(element)) {
        // Hidden content (a screen's old controls before they go) is skipped, and all below it.
        const std::optional<quint64> childStates = states(child);
        // An element whose states cannot be read is skipped just like a hidden one.
        if (!childStates || !has(*childStates, stateVisible))
            continue;
        // Pre-order: a child's own name is checked before its descendants, and an earlier
        // sibling's whole subtree is searched before a later sibling. That is what "first" means
        // for find.
        if (name(child) == wanted)
            return child;
        if (std::optional<Element> found = findBelow(child, wanted, depth + 1))
            return found;
    }
    return std::nullopt;
}

std::optional<ScreenReader::Element> ScreenReader::find(const QString &wanted)
{
    const std::optional<Element> root = application();
    return root ? findBelow(*root, wanted, 0) : std::nullopt;
}

QList<ScreenReader::Element> ScreenReader::shownWindows()
{
    const std::optional<Element> root = application();
    QList<Element> shown;
    // Only the root's direct children count as windows here; a window whose states fail to read is
    // left out.
    for (const Element &window : root ? children(*root) : QList<Element>()) {
        const std::optional<quint64> windowStates = states(window);
        if (windowStates && has(*windowStates, stateVisible))
            shown.append(window);
    }
    return shown;
}

bool ScreenReader::showsWindow(const QString &wanted)
{
    for (const Element &window : shownWindows())
        if (name(window) == wanted)
            return true;
    return false;
}

bool ScreenReader::hasActiveWindow()
{
    for (const Element &window : shownWindows())
        if (has(states(window).value_or(0), stateActive))
            return true;
    return false;
}

bool ScreenReader::exists(const Element &element)
{
    // An element exists exactly as long as its states can still be read.
    return states(element).has_value();
}

bool ScreenReader::isChecked(const Element &element)
{
    // Unreadable states count as 0, so the element reads as unchecked.
    return has(states(element).value_or(0), stateChecked);
}

bool ScreenReader::press(const Element &element)
{
    std::optional<QDBusConnection> connection = bus();
    if (!connection)
        return false;
    const auto call = [&](const QString &method, const QVariantList &arguments) {
        QDBusMessage request = QDBusMessage::createMethodCall(element.service, element.path, actionInterface, method);
        request.setArguments(arguments);
        return connection->call(request, QDBus::Block, callTimeoutMs);
    };
    // DoAction takes an index into this list, so the list is read before every press.
    const QDBusMessage actions = call(QStringLiteral("GetActions"), {});
    if (actions.type() != QDBusMessage::ReplyMessage || actions.arguments().isEmpty())
        return false;
    // Each action as (name, description, key binding).
    const QDBusArgument list = actions.arguments().constFirst().value<QDBusArgument>();
    QStringList names;
    // The reply is an array of (sss) structures, read one field at a time; only the names are
    // kept.
    list.beginArray();
    while (!list.atEnd()) {
        QString name, description, keyBinding;
        list.beginStructure();
        list >> name >> description >> keyBinding;
        list.endStructure();
        names.append(name);
    }
    list.endArray();
    // A button clicks; a checkable one (a rail's entry) offers only its toggle.
    int index = int(names.indexOf(QStringLiteral("Press")));
    // Press wins over Toggle: for names ["Toggle", "Press"] the index is 1, and with neither name
    // present nothing is invoked.
    if (index < 0)
        index = int(names.indexOf(QStringLiteral("Toggle")));
    if (index < 0)
        return false;
    const QDBusReply<bool> done = call(QStringLiteral("DoAction"), {index});
    // An error reply and a false result both give false.
    return done.isValid() && done.value();
}

}
