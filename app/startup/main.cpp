#include "platform/app_entry.h"

#include "app/audio/volume_controller.h"
#include "app/startup/app_startup.h"
#include "app/startup/app_startup_steps.h"
#include "app/ui/engine_window.h"
#include "platform/engine.h"
#include "platform/exception.h"
#include "platform/log.h"

namespace {

// A failed start-up ends only this engine's start; it is written to the
// console, which stays on in the shipped program.
QCoro::Task<> startEngine(std::shared_ptr<StartupSteps> steps, QStringList arguments)
{
    try {
        auto run = startup::runEngine(steps, arguments);
        co_await run;
    } catch (...) {
        platform::consoleLog(QStringLiteral("Start-up failed: ") + currentExceptionText(std::current_exception()));
    }
}

}

void murmeloAppMain(platform::Engine &engine, const QStringList &arguments)
{
    platform::setDebugLogEnabled(false);
    // The host serves the volume channel on the main window's engine only.
    if (arguments.value(0) != startup::multiWindowArgument)
        VolumeController::instance().setMessenger(engine.messenger());
    auto *window = new EngineWindow;
    engine.setWindow(window);
    startEngine(std::make_shared<AppStartupSteps>(engine, *window, startup::isExtraWindow(arguments)), arguments);
}
