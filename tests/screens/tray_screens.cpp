#include "screen_scene.h"
#include "screen_sets.h"

#include "app/tray/tray_menu.h"
#include "support/coro.h"

#include <QApplication>
#include <QMenu>

void shootTrayMenu(ScreenScene &scene)
{
    runTask(tray_menu::initTrayManager(true));
    settle();
    // The main menu is the one with the most items; its sub-menus are menus too.
    QMenu *main = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *menu = qobject_cast<QMenu *>(widget);
        if (menu && (!main || menu->actions().size() > main->actions().size()))
            main = menu;
    }
    if (!main) {
        scene.fail("No tray menu to draw");
        return;
    }
    main->popup(QPoint(40, 40));
    settle();
    scene.save(main, QStringLiteral("tray-menu"));
    main->hide();
}
