#pragma once

#include "host/host_backends.h"
#include "host/host_plugins.h"
#include "host/main_panel.h"
#include "platform/app_entry.h"
#include "platform/clock.h"
#include "platform/deep_links.h"
#include "platform/engine.h"
#include "platform/multi_window.h"

#include <QWidget>
#include <memory>

// The main engine in this process as the host program starts it: the app
// entry, then the panel and the host plug-ins with the X11 and PulseAudio
// backends. The window is left to the screen that fills it to show.
class StartedAsHost
{
public:
    // False when a second start would have handed over to a running one.
    bool start()
    {
        if (platform::DeepLinks::handleStart({QStringLiteral("Murmelo")}))
            return false;
        platform::MultiWindow::setInstance(&multiWindow);
        multiWindow.setMainEngine(&mainEngine);
        murmeloAppMain(mainEngine, {});
        if (!mainEngine.window())
            return false;
        mainEngine.window()->resize(500, 250);
        panel = std::make_unique<host::MainPanel>(mainEngine.window());
        plugins = std::make_unique<host::HostPlugins>(mainEngine, *panel, host::makeSystemBackends(*panel),
                                                      platform::Clock::system());
        return true;
    }

    ~StartedAsHost()
    {
        plugins.reset();
        panel.reset();
        delete mainEngine.window();
        platform::MultiWindow::setInstance(nullptr);
        platform::DeepLinks::instance().close();
    }

    QWidget *window() const { return mainEngine.window(); }

    platform::MultiWindow multiWindow{murmeloAppMain};
    platform::Engine mainEngine{platform::MultiWindow::mainWindowId, {}};
    std::unique_ptr<host::MainPanel> panel;
    std::unique_ptr<host::HostPlugins> plugins;
};
