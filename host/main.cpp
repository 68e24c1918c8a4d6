#include "platform/app_entry.h"
#include "platform/engine.h"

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
    QApplication::setQuitOnLastWindowClosed(false);

    platform::Engine mainEngine(0, {});
    murmeloAppMain(mainEngine, {});
    if (QWidget *window = mainEngine.window()) {
        window->resize(500, 250);
        window->show();
    }

    QSystemTrayIcon tray(QIcon::fromTheme(QStringLiteral("audio-input-microphone")));
    QMenu menu;
    QObject::connect(menu.addAction(QStringLiteral("Quit")), &QAction::triggered, &application,
                     [] { QApplication::exit(0); });
    tray.setContextMenu(&menu);
    tray.show();

    return QApplication::exec();
}
