#include "platform/system_tray.h"
#include "support/coro.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

using platform::TrayMenuItem;

namespace {

TrayMenuItem entry(platform::Tray &tray, TrayMenuItem::Kind kind, QString label, bool checked = false,
                   bool disabled = false)
{
    TrayMenuItem item;
    item.id = tray.nextItemId();
    item.kind = kind;
    item.label = std::move(label);
    item.checked = checked;
    item.disabled = disabled;
    return item;
}

QMenu *contextMenuWidget()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *menu = qobject_cast<QMenu *>(widget); menu && !menu->actions().isEmpty() && !menu->parent())
            return menu;
    }
    return nullptr;
}

QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu()) {
            if (QAction *inner = actionNamed(action->menu(), text))
                return inner;
        }
    }
    return nullptr;
}

}

// The desktop's tray turns the items into a QMenu and reports clicks by item id.
TEST(SystemTray, MenuItemsBecomeActionsThatReportTheirIds)
{
    platform::SystemTray tray;
    runTask(tray.setIcon(":/assets/icon.svg", true));
    TrayMenuItem devices = entry(tray, TrayMenuItem::Kind::Submenu, "Input Device");
    devices.submenu = {entry(tray, TrayMenuItem::Kind::Checkbox, "Default", true),
                       entry(tray, TrayMenuItem::Kind::Checkbox, "USB Headset")};
    const QList<TrayMenuItem> items = {entry(tray, TrayMenuItem::Kind::Normal, "Settings"),
                                       entry(tray, TrayMenuItem::Kind::Separator, {}), devices,
                                       entry(tray, TrayMenuItem::Kind::Normal, "Version 1.2.0", false, true)};
    runTask(tray.setContextMenu(items));

    QMenu *menu = contextMenuWidget();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    EXPECT_FALSE(actionNamed(menu, "Version 1.2.0")->isEnabled());
    EXPECT_TRUE(actionNamed(menu, "Default")->isChecked());
    EXPECT_FALSE(actionNamed(menu, "USB Headset")->isChecked());

    QSignalSpy clicks(&tray, &platform::Tray::menuItemClicked);
    actionNamed(menu, "USB Headset")->trigger();
    actionNamed(menu, "Settings")->trigger();
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks[0][0].toLongLong(), devices.submenu[1].id);
    EXPECT_EQ(tray.findMenuItem(clicks[0][0].toLongLong())->label, "USB Headset");
    EXPECT_EQ(clicks[1][0].toLongLong(), items[0].id);
    EXPECT_FALSE(tray.findMenuItem(9999));
}
