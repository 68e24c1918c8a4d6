#pragma once

#include "platform/tray.h"

#include <QHash>
#include <QIcon>
#include <QPointer>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace platform {

// The tray through QSystemTrayIcon, with the menu as one QMenu for the tray's
// life. A new menu is laid onto its actions in place: a menu open on the
// screen, or in the panel over D-Bus, stays open and shows the new items.
class SystemTray final : public Tray
{
    Q_OBJECT

public:
    explicit SystemTray(QObject *parent = nullptr);
    ~SystemTray() override;

    QCoro::Task<> setIcon(QString path, bool isTemplate) override;
    QCoro::Task<> setContextMenu(QList<TrayMenuItem> menu) override;
    void popUpContextMenu() override;
    bool isAvailable() const override;

private:
    // What an action shows: the item it answers for, and what makes an item
    // of a later menu the same entry (its kind and key).
    struct Entry
    {
        QString identity;
        qint64 id = 0;
    };

    // Keeps the action of every item that is still there, in the items' order;
    // the others go.
    void showItems(QMenu *menu, const QList<TrayMenuItem> &items);
    QAction *takeActionFor(const TrayMenuItem &item, QList<QAction *> &unused) const;
    QAction *newAction(QMenu *menu, const TrayMenuItem &item);

    // Each icon is rendered from its file once: a new QIcon per rebuild would
    // be drawn again, and cached again, at every rebuild.
    QHash<QString, QIcon> m_icons;
    QSystemTrayIcon *m_icon;
    QPointer<QMenu> m_menuWidget;
    QHash<const QAction *, Entry> m_entries;
    bool m_trayAsked = false;
};

}
