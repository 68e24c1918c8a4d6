#include "platform/system_tray.h"

#include "platform/log.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace platform {
namespace {

QString identityOf(const TrayMenuItem &item)
{
    return QString::number(int(item.kind)) + QLatin1Char(':') + item.key.value_or(QString());
}

}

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
    const bool first = !m_menuWidget;
    if (first)
        m_menuWidget = new QMenu;
    showItems(m_menuWidget, m_menu);
    // Handed over once filled: the panel's copy of the menu is made from its
    // actions then, and follows their changes from there on.
    if (first)
        m_icon->setContextMenu(m_menuWidget);
    co_return;
}

void SystemTray::popUpContextMenu()
{
    if (m_menuWidget && !m_menuWidget->isVisible())
        m_menuWidget->popup(QCursor::pos());
}

void SystemTray::showItems(QMenu *menu, const QList<TrayMenuItem> &items)
{
    QList<QAction *> unused = menu->actions();
    for (qsizetype index = 0; index < items.size(); ++index) {
        const TrayMenuItem &item = items[index];
        QAction *action = takeActionFor(item, unused);
        if (!action)
            action = newAction(menu, item);
        m_entries.insert(action, {identityOf(item), item.id});
        const QList<QAction *> shown = menu->actions();
        if (shown.value(index) != action)
            menu->insertAction(shown.value(index), action);
        if (item.kind == TrayMenuItem::Kind::Separator)
            continue;
        // Unchanged values change nothing: an open menu is not redrawn, the
        // panel is not told.
        action->setText(item.label);
        action->setEnabled(!item.disabled);
        action->setCheckable(item.kind == TrayMenuItem::Kind::Checkbox);
        action->setChecked(item.checked);
        if (item.kind == TrayMenuItem::Kind::Submenu)
            showItems(action->menu(), item.submenu);
    }
    for (QAction *gone : unused) {
        menu->removeAction(gone);
        // Later: it may be the action whose click is being reported.
        if (QMenu *submenu = gone->menu())
            submenu->deleteLater();
        else
            gone->deleteLater();
    }
}

QAction *SystemTray::takeActionFor(const TrayMenuItem &item, QList<QAction *> &unused) const
{
    const QString identity = identityOf(item);
    for (auto action = unused.begin(); action != unused.end(); ++action) {
        if (m_entries.value(*action).identity == identity) {
            QAction *found = *action;
            unused.erase(action);
            return found;
        }
    }
    return nullptr;
}

QAction *SystemTray::newAction(QMenu *menu, const TrayMenuItem &item)
{
    QAction *action = nullptr;
    if (item.kind == TrayMenuItem::Kind::Submenu) {
        action = (new QMenu(menu))->menuAction();
    } else {
        action = new QAction(menu);
        action->setSeparator(item.kind == TrayMenuItem::Kind::Separator);
        // The id of the item it shows now: the entry means the same across menus.
        connect(action, &QAction::triggered, this, [this, action] { emit menuItemClicked(m_entries.value(action).id); });
    }
    connect(action, &QObject::destroyed, this, [this, action] { m_entries.remove(action); });
    return action;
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
