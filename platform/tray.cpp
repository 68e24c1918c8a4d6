/*
 * Looks up a menu item by id, first in the current menu and then in the menu that replaceMenu last
 * replaced, each searched depth-first through its sub-menus.
 */
#include "platform/tray.h"

namespace platform {
namespace {

std::optional<TrayMenuItem> findIn(const QList<TrayMenuItem> &items, qint64 id)
{
    for (const TrayMenuItem &item : items) {
        if (item.id == id)
            return item;
        // A match deep in an earlier item's sub-menu wins over a later sibling.
        if (std::optional<TrayMenuItem> found = findIn(item.submenu, id))
            return found;
    }
    return std::nullopt;
}

}

std::optional<TrayMenuItem> Tray::findMenuItem(qint64 id) const
{
    if (std::optional<TrayMenuItem> current = findIn(m_menu, id))
        return current;
    return findIn(m_previousMenu, id);
}

}
