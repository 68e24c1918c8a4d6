#pragma once

#include "platform/tray.h"

#include <QHash>
#include <QIcon>
#include <QPointer>

class QMenu;
class QSystemTrayIcon;

namespace platform {

// The tray through QSystemTrayIcon, with the menu as a QMenu rebuilt from the
// items on every change.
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
    void addItems(QMenu *menu, const QList<TrayMenuItem> &items);

    // Each icon is rendered from its file once: a new QIcon per rebuild would
    // be drawn again, and cached again, at every rebuild.
    QHash<QString, QIcon> m_icons;
    QSystemTrayIcon *m_icon;
    QPointer<QMenu> m_menuWidget;
    bool m_trayAsked = false;
};

}
