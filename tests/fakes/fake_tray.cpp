/*
 * Implements the recording tray. The setters store what they are given, and a click looks up the
 * current menu by key and emits that item's id.
 */
#include "fake_tray.h"

#include <utility>

namespace fakes {
namespace {

// Depth-first search: an item is checked before its submenu, so when a key appears more than once,
// the first match in menu order wins.
std::optional<platform::TrayMenuItem> findByKey(const QList<platform::TrayMenuItem> &items, const QString &key)
{
    for (const platform::TrayMenuItem &item : items) {
        if (item.key == key)
            return item;
        if (auto found = findByKey(item.submenu, key))
            return found;
    }
    return std::nullopt;
}

}

QCoro::Task<> FakeTray::setIcon(QString path, bool isTemplate)
{
    iconPath = std::move(path);
    iconIsTemplate = isTemplate;
    co_return;
}

QCoro::Task<> FakeTray::setContextMenu(QList<platform::TrayMenuItem> menu)
{
    // std::exchange empties the hook before calling it. The hook therefore runs at most once, even
    // if it sets the menu again itself.
    if (whileSettingMenu)
        std::exchange(whileSettingMenu, {})();
    replaceMenu(std::move(menu));
    ++menusSet;
    co_return;
}

std::optional<platform::TrayMenuItem> FakeTray::itemByKey(const QString &key) const
{
    return findByKey(m_menu, key);
}

bool FakeTray::click(const QString &key)
{
    const std::optional<platform::TrayMenuItem> item = itemByKey(key);
    if (!item)
        return false;
    emit menuItemClicked(item->id);
    return true;
}

}
