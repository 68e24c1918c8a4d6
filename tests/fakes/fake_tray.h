#pragma once

#include "platform/tray.h"

#include <QStringList>
#include <functional>

namespace fakes {

// A tray that only records: the icons set, the menus set, the pop-ups.
// `click` plays the user choosing an item by its key.
class FakeTray final : public platform::Tray
{
    Q_OBJECT

public:
    using platform::Tray::Tray;

    QCoro::Task<> setIcon(QString path, bool isTemplate) override;
    QCoro::Task<> setContextMenu(QList<platform::TrayMenuItem> menu) override;
    void popUpContextMenu() override { ++popUps; }
    bool isAvailable() const override { return available; }

    // The current menu's item with that key, sub-menus included; none when absent.
    std::optional<platform::TrayMenuItem> itemByKey(const QString &key) const;
    // Emits the click of the item with that key; false when there is none.
    bool click(const QString &key);

    QString iconPath;
    bool iconIsTemplate = false;
    int menusSet = 0;
    // Run once as the next menu is set: for what happens meanwhile.
    std::function<void()> whileSettingMenu;
    int popUps = 0;
    bool available = true;
};

}
