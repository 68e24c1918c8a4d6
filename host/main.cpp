#include "platform/app_entry.h"
#include "platform/deep_links.h"
#include "platform/engine.h"
#include "platform/multi_window.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmelo"));
    QApplication::setOrganizationName(QStringLiteral("Murmelo"));
    // A start that only carries a sign-in link hands it to the running instance.
    if (platform::DeepLinks::handleStart(QApplication::arguments()))
        return 0;
    // Murmelo lives in the tray: closing its window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    const QIcon icon(QStringLiteral(":/assets/microphone.svg"));
    QApplication::setWindowIcon(icon);

    platform::MultiWindow multiWindow(murmeloAppMain);
    platform::MultiWindow::setInstance(&multiWindow);
    platform::Engine mainEngine(platform::MultiWindow::mainWindowId, {});
    multiWindow.setMainEngine(&mainEngine);

    murmeloAppMain(mainEngine, {});
    if (!mainEngine.window())
        mainEngine.setWindow(new QWidget);
    QWidget *mainPanel = mainEngine.window();
    mainPanel->setWindowTitle(QStringLiteral("Murmelo"));
    mainPanel->resize(500, 250);
    mainPanel->show();

    QMenu menu;
    QObject::connect(menu.addAction(QStringLiteral("Quit")), &QAction::triggered, &application,
                     [] { QApplication::exit(0); });
    QSystemTrayIcon tray(icon);
    tray.setToolTip(QStringLiteral("Murmelo"));
    tray.setContextMenu(&menu);
    QObject::connect(&tray, &QSystemTrayIcon::activated, mainPanel, [mainPanel](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger)
            return;
        mainPanel->show();
        mainPanel->raise();
        mainPanel->activateWindow();
    });
    tray.show();

    const int status = QApplication::exec();
    platform::MultiWindow::setInstance(nullptr);
    delete mainEngine.window();
    return status;
}
