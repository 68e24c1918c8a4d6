#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace platform {

struct TrayMenuItem
{
    enum class Kind { Normal, Checkbox, Submenu, Separator };

    // Fresh for every item built (Tray::nextItemId).
    qint64 id = 0;
    std::optional<QString> key;
    Kind kind = Kind::Normal;
    QString label;
    bool checked = false;
    bool disabled = false;
    QList<TrayMenuItem> submenu;
};

// The tray icon and its context menu. Icon presses and menu clicks are
// reported as signals; the listener decides what they do.
class Tray : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    qint64 nextItemId() { return ++m_lastItemId; }

    // A template icon is drawn in the panel's own colours where the desktop
    // knows such icons.
    virtual QCoro::Task<> setIcon(QString path, bool isTemplate) = 0;
    virtual QCoro::Task<> setContextMenu(QList<TrayMenuItem> menu) = 0;
    virtual void popUpContextMenu() = 0;
    // False when the desktop offers no tray to show the icon in.
    virtual bool isAvailable() const { return true; }

    const QList<TrayMenuItem> &contextMenu() const { return m_menu; }
    // The item with that id in the current menu, sub-menus included, or in the
    // one before it: a menu rebuilt while it was open still answers its clicks.
    std::optional<TrayMenuItem> findMenuItem(qint64 id) const;

signals:
    void iconMouseDown();
    void iconRightMouseDown();
    void menuItemClicked(qint64 id);

protected:
    void replaceMenu(QList<TrayMenuItem> menu) { m_previousMenu = std::exchange(m_menu, std::move(menu)); }

    QList<TrayMenuItem> m_menu;
    QList<TrayMenuItem> m_previousMenu;

private:
    qint64 m_lastItemId = 0;
};

// The desktop's tray: a StatusNotifierItem where the desktop has one, else an
// XEmbed tray icon, which appears once a tray does.
std::unique_ptr<Tray> makeSystemTray();

}
