#include "host/murmelo_program.h"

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
#include <QWidget>
#include <cstdio>
#include <memory>

namespace host {

int runMurmelo(int argc, char *argv[])
{
    // Checked before the toolkit starts, which would abort with its own text.
    if (const std::optional<QString> problem = sessionProblem()) {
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
    if (const std::optional<QString> notice = sessionNotice())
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

    MainPanel panel(window);
    auto plugins = std::make_unique<HostPlugins>(mainEngine, panel, makeSystemBackends(panel),
                                                       platform::Clock::system());
    QObject::connect(&platform::DeepLinks::instance(), &platform::DeepLinks::reopenRequested, &panel,
                     &MainPanel::reopen);
    // Not shown here: the screen that fills the window shows it once it knows
    // what it shows. A window shown empty at launch takes a close click that
    // the first-run set-up then undoes by showing it again.

    const int status = QApplication::exec();
    plugins.reset();
    platform::MultiWindow::setInstance(nullptr);
    delete mainEngine.window();
    return status;
}

}
