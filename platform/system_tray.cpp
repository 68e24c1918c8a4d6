#include "platform/system_tray.h"

#include "platform/log.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace platform {

SystemTray::SystemTray(QObject *parent) : Tray(parent), m_icon(new QSystemTrayIcon(this))
{
    m_icon->setToolTip(QStringLiteral("Murmelo"));
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit iconMouseDown();
        else if (reason == QSystemTrayIcon::Context)
            emit iconRightMouseDown();
    });
}

SystemTray::~SystemTray()
{
    delete m_menuWidget;
}

QCoro::Task<> SystemTray::setIcon(QString path, bool isTemplate)
{
    const QString key = path + (isTemplate ? QStringLiteral("#template") : QString());
    auto cached = m_icons.find(key);
    if (cached == m_icons.end()) {
        QIcon icon(path);
        icon.setIsMask(isTemplate);
        cached = m_icons.insert(key, icon);
    }
    // The same icon again changes nothing on the desktop's side.
    if (m_icon->icon().cacheKey() != cached->cacheKey())
        m_icon->setIcon(*cached);
    // Shown once it has an icon; without a tray yet, Qt shows it when one appears.
    // Asked once only: the question waits on the desktop's panel, which may be
    // waiting on us for the menu at that moment.
    if (!m_trayAsked) {
        m_trayAsked = true;
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            consoleLog(QStringLiteral("No system tray yet: the tray icon appears when the desktop offers one"));
    }
    m_icon->show();
    co_return;
}

QCoro::Task<> SystemTray::setContextMenu(QList<TrayMenuItem> menu)
{
    replaceMenu(std::move(menu));
    auto *widget = new QMenu;
    addItems(widget, m_menu);
    m_icon->setContextMenu(widget);
    if (m_menuWidget)
        m_menuWidget->deleteLater();
    m_menuWidget = widget;
    co_return;
}

void SystemTray::popUpContextMenu()
{
    if (m_menuWidget && !m_menuWidget->isVisible())
        m_menuWidget->popup(QCursor::pos());
}

void SystemTray::addItems(QMenu *menu, const QList<TrayMenuItem> &items)
{
    for (const TrayMenuItem &item : items) {
        if (item.kind == TrayMenuItem::Kind::Separator) {
            menu->addSeparator();
            continue;
        }
        if (item.kind == TrayMenuItem::Kind::Submenu) {
            QMenu *submenu = menu->addMenu(item.label);
            submenu->setEnabled(!item.disabled);
            addItems(submenu, item.submenu);
            continue;
        }
        QAction *action = menu->addAction(item.label);
        action->setEnabled(!item.disabled);
        if (item.kind == TrayMenuItem::Kind::Checkbox) {
            action->setCheckable(true);
            action->setChecked(item.checked);
        }
        const qint64 id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { emit menuItemClicked(id); });
    }
}

bool SystemTray::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

std::unique_ptr<Tray> makeSystemTray()
{
    return std::make_unique<SystemTray>();
}

}
