#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace platform {

// Links of the app's own scheme ("murmelo-oauth://...") reaching the running
// program. The desktop opens them by starting the program with the link as an
// argument; a start that finds the program already running hands the link over
// a local socket that only this user can open, and quits. A start without a
// link that finds the program running asks it over the same socket to bring
// its main window back (the reopen), and quits.
class DeepLinks : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *scheme = "murmelo-oauth";

    static DeepLinks &instance();

    // At start-up: true when a running instance took this start, its link
    // among `arguments` or else a reopen (this process should quit); otherwise
    // listens for later starts and delivers this start's own link, if any.
    static bool handleStart(const QStringList &arguments);

    // The first argument that is a link of our scheme.
    static std::optional<QUrl> linkFromArguments(const QStringList &arguments);
    // The link without its query and fragment, for logs (they carry one-time codes).
    static QString redacted(const QUrl &link);
    // The socket in the private run-time folder.
    static QString defaultSocketPath();
    // Sends `link` to the instance listening on `socketPath`; true when it was taken.
    static bool forwardToRunningInstance(const QUrl &link, const QString &socketPath);
    // Asks the instance listening on `socketPath` to reopen; true when it was taken.
    static bool requestReopen(const QString &socketPath);

    // Listens for links of later starts; false when another instance listens already.
    bool listen(const QString &socketPath);
    void close();
    bool isListening() const;

    // Hands a link of our scheme to the receivers; other links are dropped.
    void deliver(const QUrl &link);

signals:
    void linkReceived(const QUrl &link);
    // A later start without a link asked for the main window.
    void reopenRequested();

private:
    void acceptConnection();
    void readLink(QLocalSocket *socket);
    static bool sendToRunningInstance(const QByteArray &line, const QString &socketPath);

    QLocalServer *m_server = nullptr;
};

// True when the peer on the other end of a local socket runs as this user.
bool peerIsCurrentUser(qintptr socketDescriptor);

}
