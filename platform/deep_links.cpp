/*
 * Lets one process per user receive links. handleStart first tries to hand this start's link, or a
 * reopen line, to an instance already listening, and listens itself only when none answers. Each
 * incoming connection is checked for the same user and read until one newline-terminated line
 * arrives. "reopen" raises reopenRequested; anything else is parsed and passed through deliver,
 * which drops other schemes. Each step on either side waits at most handOffWaitMs.
 */
#include "platform/deep_links.h"

#include "platform/folders.h"
#include "platform/log.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace platform {
namespace {

constexpr int maxLinkBytes = 8192;
constexpr int handOffWaitMs = 2000;
// A line that is no link: the running instance brings its main window back.
const QByteArray reopenRequest = QByteArrayLiteral("reopen");

bool isOurLink(const QUrl &link)
{
    return link.isValid() && link.scheme() == QLatin1String(DeepLinks::scheme);
}

}

DeepLinks &DeepLinks::instance()
{
    static DeepLinks links;
    return links;
}

bool DeepLinks::handleStart(const QStringList &arguments)
{
    const std::optional<QUrl> link = linkFromArguments(arguments);
    QString socketPath;
    try {
        socketPath = defaultSocketPath();
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("Deep links are unavailable: ") + QString::fromUtf8(error.what()));
        return false;
    }
    // With a link the start forwards it, otherwise it asks for a reopen. True means the other
    // instance took it.
    if (link ? forwardToRunningInstance(*link, socketPath) : requestReopen(socketPath))
        return true;
    DeepLinks &links = instance();
    links.listen(socketPath);
    if (link) {
        // Delivered once the event loop runs, after the app subscribed.
        const QUrl own = *link;
        // Queuing with delay 0 runs the delivery after the event loop starts, when receivers are
        // connected.
        QTimer::singleShot(0, &links, [own] { instance().deliver(own); });
    }
    return false;
}

std::optional<QUrl> DeepLinks::linkFromArguments(const QStringList &arguments)
{
    // Index 0 is the program path, so the search starts at 1.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // StrictMode rejects malformed text instead of repairing it.
        const QUrl candidate(arguments.at(i), QUrl::StrictMode);
        if (isOurLink(candidate))
            return candidate;
    }
    return std::nullopt;
}

QString DeepLinks::redacted(const QUrl &link)
{
    return link.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

QString DeepLinks::defaultSocketPath()
{
    return folders::privateRuntime() + QStringLiteral("/deep-links");
}

bool DeepLinks::forwardToRunningInstance(const QUrl &link, const QString &socketPath)
{
    return sendToRunningInstance(link.toEncoded(), socketPath);
}

bool DeepLinks::requestReopen(const QString &socketPath)
{
    return sendToRunningInstance(reopenRequest, socketPath);
}

bool DeepLinks::sendToRunningInstance(const QByteArray &line, const QString &socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(handOffWaitMs))
        return false;
    // The receiver reads nothing until it sees this newline.
    socket.write(line + '\n');
    if (!socket.waitForBytesWritten(handOffWaitMs))
        return false;
    // The receiver closes once it has read the link.
    socket.waitForDisconnected(handOffWaitMs);
    return true;
}

bool DeepLinks::listen(const QString &socketPath)
{
    // Any earlier server is closed first, so calling listen again replaces it.
    close();
    {
        // Another instance answering there keeps its socket: listening would
        // replace its socket file and cut it off from later starts.
        QLocalSocket probe;
        probe.connectToServer(socketPath);
        if (probe.waitForConnected(handOffWaitMs)) {
            probe.abort();
            consoleLog(QStringLiteral("Another instance receives the deep links"));
            return false;
        }
    }
    // What is left there belongs to a program that ended.
    QLocalServer::removeServer(socketPath);
    m_server = new QLocalServer(this);
    // UserAccessOption limits the socket file to this user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &DeepLinks::acceptConnection);
    if (m_server->listen(socketPath))
        return true;
    consoleLog(QStringLiteral("Cannot listen for deep links: ") + m_server->errorString());
    delete m_server;
    m_server = nullptr;
    return false;
}

void DeepLinks::close()
{
    if (!m_server)
        return;
    m_server->close();
    delete m_server;
    m_server = nullptr;
}

bool DeepLinks::isListening() const
{
    return m_server && m_server->isListening();
}

void DeepLinks::deliver(const QUrl &link)
{
    if (!isOurLink(link)) {
        debugLog(QStringLiteral("Ignoring a link of another scheme"));
        return;
    }
    emit linkReceived(link);
}

void DeepLinks::acceptConnection()
{
    // One newConnection signal can stand for several connections, so the loop drains them all.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // The peer's user is checked before anything is read from it.
        if (!peerIsCurrentUser(socket->socketDescriptor())) {
            consoleLog(QStringLiteral("Refused a deep link from another user"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // readyRead may come several times before a full line. The direct call handles data that
        // is already buffered.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readLink(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        readLink(socket);
    }
}

void DeepLinks::readLink(QLocalSocket *socket)
{
    // A sender with more than maxLinkBytes buffered and still no newline is cut off, so the buffer
    // stops growing.
    if (socket->bytesAvailable() > maxLinkBytes && !socket->canReadLine()) {
        socket->abort();
        return;
    }
    if (!socket->canReadLine())
        return;
    const QByteArray line = socket->readLine(maxLinkBytes).trimmed();
    // Disconnecting tells the sender its line was taken, and the disconnected signal then deletes
    // the socket.
    socket->disconnectFromServer();
    if (line == reopenRequest)
        emit reopenRequested();
    else
        deliver(QUrl::fromEncoded(line, QUrl::StrictMode));
}

}
