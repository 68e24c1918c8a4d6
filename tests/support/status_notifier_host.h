#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class QDBusMessage;

namespace e2e {

// The tray of a desktop panel on the session bus: the StatusNotifier watcher
// that Qt's tray icons register with, and a user who opens an icon's menu and
// clicks one of its entries by label, as the panel does over the icon's
// exported menu.
class StatusNotifierHost : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)

public:
    StatusNotifierHost();
    ~StatusNotifierHost() override;

    // False when another watcher already serves the session bus.
    bool isServing() const { return m_serving; }
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredItems() const { return m_items; }

    // Waits until an icon of the process registers and its menu has an entry
    // with that label.
    bool shows(qint64 pid, const QString &label, int timeoutMs = 30000) const;
    // Waits as `shows` does and clicks the entry.
    bool click(qint64 pid, const QString &label, int timeoutMs = 30000);
    // Clicks the icon of the process, once it has registered one.
    bool clickIcon(qint64 pid, int timeoutMs = 30000);

public slots:
    void RegisterStatusNotifierItem(const QString &service, const QDBusMessage &message);
    void RegisterStatusNotifierHost(const QString &service);

signals:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierHostRegistered();

private:
    std::optional<QString> itemOf(qint64 pid) const;
    std::optional<int> entryId(const QString &service, const QString &label) const;
    // The icon's service and the entry's id, once the menu has it.
    std::optional<std::pair<QString, int>> waitForEntry(qint64 pid, const QString &label, int timeoutMs) const;

    bool m_serving = false;
    QStringList m_items;
};

}
