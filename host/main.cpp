#include "host/host_backends.h"
#include "host/host_plugins.h"
#include "host/main_panel.h"
#include "platform/app_entry.h"
#include "platform/clock.h"
#include "platform/deep_links.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/multi_window.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>
#include <cstdio>
#include <memory>

namespace {

// Stands in for the app's tray until it has its own: Quit, and a click that
// brings the main window back.
std::unique_ptr<QSystemTrayIcon> placeholderTray(const QIcon &icon, host::MainPanel &panel)
{
    auto tray = std::make_unique<QSystemTrayIcon>(icon);
    auto *menu = new QMenu;
    QObject::connect(tray.get(), &QObject::destroyed, menu, &QObject::deleteLater);
    QObject::connect(menu->addAction(QStringLiteral("Quit")), &QAction::triggered, qApp, [] { QApplication::exit(0); });
    tray->setToolTip(QStringLiteral("Murmelo"));
    tray->setContextMenu(menu);
    QObject::connect(tray.get(), &QSystemTrayIcon::activated, &panel, [&panel](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            panel.reopen();
    });
    tray->show();
    return tray;
}

}

int main(int argc, char *argv[])
{
    // Checked before the toolkit starts, which would abort with its own text.
    if (const std::optional<QString> problem = host::sessionProblem()) {
        std::fprintf(stderr, "%s\n", qPrintable(*problem));
        return 1;
    }
    // The panel's window states and the hotkey are X11's, also under XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmelo"));
    QApplication::setOrganizationName(QStringLiteral("Murmelo"));
    // A second start hands its sign-in link, or else a reopen, to the running
    // instance and ends.
    if (platform::DeepLinks::handleStart(QApplication::arguments()))
        return 0;
    if (const std::optional<QString> notice = host::sessionNotice())
        platform::consoleLog(*notice);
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
    QWidget *window = mainEngine.window();
    window->setWindowTitle(QStringLiteral("Murmelo"));
    window->resize(500, 250);

    host::MainPanel panel(window);
    auto plugins = std::make_unique<host::HostPlugins>(mainEngine, panel, host::makeSystemBackends(panel),
                                                       platform::Clock::system());
    QObject::connect(&platform::DeepLinks::instance(), &platform::DeepLinks::reopenRequested, &panel,
                     &host::MainPanel::reopen);
    window->show();

    std::unique_ptr<QSystemTrayIcon> tray = placeholderTray(icon, panel);

    const int status = QApplication::exec();
    tray.reset();
    plugins.reset();
    platform::MultiWindow::setInstance(nullptr);
    delete mainEngine.window();
    return status;
}
