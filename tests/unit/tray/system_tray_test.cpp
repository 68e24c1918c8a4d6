/*
 * Exercises platform::SystemTray against a real QSystemTrayIcon and its QMenu. Menu items become
 * actions whose triggers emit menuItemClicked with the item id, and findMenuItem maps ids back to
 * items. Rebuilding the menu while it is open keeps it on screen and keeps earlier actions
 * meaningful. Repeated setIcon calls reuse the drawn icons, and the shared tray from tray_menu is
 * destroyed while the application object still exists. The helpers build items with fresh ids from
 * nextItemId and find the menu among the top-level widgets. The last test runs this binary again
 * as a child process, filtered to that test alone.
 */
#include "app/tray/tray_menu.h"
#include "support/wait_until.h"
#include "platform/system_tray.h"
#include "support/coro.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>

using platform::TrayMenuItem;

namespace {

// Each item takes a new id from the tray, so ids differ across every build and findMenuItem can
// tell old items from new ones.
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

TrayMenuItem keyed(TrayMenuItem item, QString key)
{
    item.key = std::move(key);
    return item;
}

// Takes the first top-level QMenu that has no parent and at least one action as the tray's context
// menu; an empty menu is skipped.
QMenu *contextMenuWidget()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *menu = qobject_cast<QMenu *>(widget); menu && !menu->actions().isEmpty() && !menu->parent())
            return menu;
    }
    return nullptr;
}

// Searches depth first through sub-menus and returns the first action with exactly this text, or
// null if there is none.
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
    // The separator counts as an action and the sub-menu is a single top-level action, so the four
    // items give four actions.
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    EXPECT_FALSE(actionNamed(menu, "Version 1.2.0")->isEnabled());
    EXPECT_TRUE(actionNamed(menu, "Default")->isChecked());
    EXPECT_FALSE(actionNamed(menu, "USB Headset")->isChecked());

    QSignalSpy clicks(&tray, &platform::Tray::menuItemClicked);
    actionNamed(menu, "USB Headset")->trigger();
    actionNamed(menu, "Settings")->trigger();
    ASSERT_EQ(clicks.count(), 2);
    // The click on the sub-menu entry reports the checkbox item's own id, not the id of the
    // sub-menu around it.
    EXPECT_EQ(clicks[0][0].toLongLong(), devices.submenu[1].id);
    EXPECT_EQ(tray.findMenuItem(clicks[0][0].toLongLong())->label, "USB Headset");
    EXPECT_EQ(clicks[1][0].toLongLong(), items[0].id);
    // An id that was never handed out gives an empty optional.
    EXPECT_FALSE(tray.findMenuItem(9999));
}

// The menu is rebuilt while it may be open (a sign-in check that ends just
// after the start): a choice made in the menu on screen still counts.
TEST(SystemTray, AChoiceInAMenuRebuiltWhileOpenStillCounts)
{
    platform::SystemTray tray;
    runTask(tray.setIcon(":/assets/icon.svg", true));
    const TrayMenuItem shown = entry(tray, TrayMenuItem::Kind::Normal, "Close the App");
    runTask(tray.setContextMenu({shown}));
    QMenu *open = contextMenuWidget();
    ASSERT_NE(open, nullptr);
    // Taken from the first menu before the rebuild, this stands for the entry the user still has
    // on screen.
    QAction *choice = actionNamed(open, "Close the App");
    const TrayMenuItem rebuilt = entry(tray, TrayMenuItem::Kind::Normal, "Close the App");
    runTask(tray.setContextMenu({rebuilt}));

    QSignalSpy clicks(&tray, &platform::Tray::menuItemClicked);
    // The old action is triggered after the second setContextMenu call; its id comes from the
    // first build and must still resolve.
    choice->trigger();
    ASSERT_EQ(clicks.count(), 1);
    const std::optional<TrayMenuItem> found = tray.findMenuItem(clicks[0][0].toLongLong());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->label, "Close the App");
}

// The poll finds a microphone plugged in, then one gone, while the user has
// the menu open at the device sub-menu: both stay open and show each new menu
// in place, and an entry chosen there means what it shows.
TEST(SystemTray, AMenuRebuiltWhileOpenStaysOpenAndShowsTheNewItems)
{
    platform::SystemTray tray;
    runTask(tray.setIcon(":/assets/icon.svg", true));
    // Builds the whole menu for a list of microphones with fresh ids. The stable keys let the
    // checks name entries across rebuilds even though the ids change.
    const auto menuListing = [&](const QStringList &microphones, const QString &chosen) {
        TrayMenuItem devices = keyed(entry(tray, TrayMenuItem::Kind::Submenu, "Input Device"), "select_device");
        for (const QString &microphone : microphones)
            devices.submenu.append(keyed(entry(tray, TrayMenuItem::Kind::Checkbox, microphone, microphone == chosen),
                                         "device_" + microphone));
        return QList<TrayMenuItem>{keyed(entry(tray, TrayMenuItem::Kind::Normal, "Settings"), "settings"),
                                   entry(tray, TrayMenuItem::Kind::Separator, {}), devices,
                                   entry(tray, TrayMenuItem::Kind::Separator, {}),
                                   keyed(entry(tray, TrayMenuItem::Kind::Normal, "Close the App"), "exit_app")};
    };
    // Checked entries get an "[x] " prefix and separators give empty strings, so one list shows
    // order, check state and labels.
    const auto labelsIn = [](const QMenu *menu) {
        QStringList labels;
        for (const QAction *action : menu->actions())
            labels << (action->isChecked() ? "[x] " + action->text() : action->text());
        return labels;
    };
    runTask(tray.setContextMenu(menuListing({"Default", "USB Headset"}, "Default")));
    const QPointer<QMenu> menu = contextMenuWidget();
    ASSERT_TRUE(menu);
    // Pops the menu up and makes the device entry active, which opens the sub-menu as hovering
    // would.
    tray.popUpContextMenu();
    QAction *deviceEntry = actionNamed(menu, "Input Device");
    const QPointer<QMenu> devices = deviceEntry->menu();
    menu->setActiveAction(deviceEntry);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible() && devices->isVisible(); }, soonLimitMs));
    // Kept from the first build so it can be triggered after the rebuilds.
    QAction *shownHeadset = actionNamed(devices, "USB Headset");

    const auto rebuildWhileOpen = [&](const QStringList &microphones, const QString &chosen) {
        runTask(tray.setContextMenu(menuListing(microphones, chosen)));
        // What a rebuild leaves for later is done before the user looks again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The QPointers turn null if a rebuild deleted either menu, so this returns false instead
        // of touching freed widgets.
        return menu && devices && menu->isVisible() && devices->isVisible();
    };
    ASSERT_TRUE(rebuildWhileOpen({"Default", "USB Headset", "Late Headset"}, "Default")) << "the open menu went";
    EXPECT_EQ(labelsIn(devices), (QStringList{"[x] Default", "USB Headset", "Late Headset"}));
    EXPECT_EQ(labelsIn(menu), (QStringList{"Settings", "", "Input Device", "", "Close the App"}));

    QSignalSpy clicks(&tray, &platform::Tray::menuItemClicked);
    actionNamed(devices, "Late Headset")->trigger();
    // The action from before the rebuild still maps to its item by key.
    shownHeadset->trigger();
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(tray.findMenuItem(clicks[0][0].toLongLong())->key, "device_Late Headset");
    EXPECT_EQ(tray.findMenuItem(clicks[1][0].toLongLong())->key, "device_USB Headset");

    // This rebuild drops a device and moves the check, and both menus must still be open.
    ASSERT_TRUE(rebuildWhileOpen({"Default", "Late Headset"}, "Late Headset")) << "the open menu went";
    EXPECT_EQ(labelsIn(devices), (QStringList{"Default", "[x] Late Headset"}));
}

// The tray is rebuilt after every dictation: each icon is drawn from its file
// once, and setting the icon it already shows hands the desktop nothing new.
TEST(SystemTray, EachIconIsRenderedOnceAcrossRebuilds)
{
    platform::SystemTray tray;
    // The tray's QSystemTrayIcon is a child object; it is read to see what the desktop was handed.
    auto *icon = tray.findChild<QSystemTrayIcon *>();
    ASSERT_NE(icon, nullptr);
    runTask(tray.setIcon(":/assets/icon.svg", true));
    // cacheKey identifies a QIcon's data, so an equal key after later calls means the same icon
    // was handed over again rather than drawn anew.
    const qint64 plain = icon->icon().cacheKey();
    // The second argument true gives a mask icon, and false gives a full-colour one.
    EXPECT_TRUE(icon->icon().isMask());
    runTask(tray.setIcon(":/assets/icon_model_loaded.svg", false));
    const qint64 loaded = icon->icon().cacheKey();
    EXPECT_NE(loaded, plain);
    EXPECT_FALSE(icon->icon().isMask());
    for (int rebuild = 0; rebuild < 3; ++rebuild) {
        runTask(tray.setIcon(":/assets/icon.svg", true));
        EXPECT_EQ(icon->icon().cacheKey(), plain);
        runTask(tray.setIcon(":/assets/icon_model_loaded.svg", false));
        EXPECT_EQ(icon->icon().cacheKey(), loaded);
    }
}

namespace {

// The environment variable that marks the child run of the last test.
const char *const trayLeftBehind = "MURMELO_TEST_TRAY_LEFT_BEHIND";

}

// A program that ends without leaving an event loop (a benchmark, say) still
// releases the desktop's tray, its menu a widget, while the application
// exists. Run in a child process of this program, which makes the tray and
// leaves it for the application's end.
TEST(SystemTray, TheSharedTrayIsReleasedBeforeTheApplicationGoesHoweverItEnds)
{
    // In the child, the shared tray is built and left alive. The destroyed handler prints whether
    // QCoreApplication still exists at that moment, and the parent reads that line.
    if (qEnvironmentVariableIsSet(trayLeftBehind)) {
        platform::Tray &tray = tray_menu::tray();
        QObject::connect(&tray, &QObject::destroyed, [] {
            std::printf(QCoreApplication::instance() ? "tray released before the application\n"
                                                     : "tray released after the application\n");
            std::fflush(stdout);
        });
        runTask(tray.setIcon(":/assets/icon.svg", true));
        platform::TrayMenuItem exit;
        exit.id = tray.nextItemId();
        exit.label = QStringLiteral("Close the App");
        runTask(tray.setContextMenu({exit}));
        return;
    }
    // In the parent, this binary is run again with the variable set and filtered to this test.
    // Stderr is merged into stdout so the child's output appears in the failure messages.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(trayLeftBehind), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SystemTray.TheSharedTrayIsReleasedBeforeTheApplicationGoesHoweverItEnds")});
    // The child gets up to 60 seconds to finish.
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A normal exit with code 0 plus this line shows that the tray went while the application
    // object still existed.
    EXPECT_TRUE(output.contains("tray released before the application")) << output.toStdString();
}
