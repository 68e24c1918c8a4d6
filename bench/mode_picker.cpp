/*
 * Times how long ModePickerControl takes to open a picker window that was launched in advance. It
 * uses a real main engine and a MultiWindow that builds each new window as an EngineWindow holding
 * the picker app. The Rig installs the global preferences and MultiWindow instances and passes the
 * picker's ready message to the control. It also stores six modes with the third active and
 * pre-launches the picker before any timing. Each iteration starts showModePicker detached and
 * runs an event loop until pickerOpenChanged reports open, then dismisses and hides the picker for
 * the next round.
 */
#include "app/modes/active_mode_manager.h"
#include "app/modes/mode_storage.h"
#include "app/picker/mode_picker_app.h"
#include "app/picker/mode_picker_control.h"
#include "app/picker/mode_picker_protocol.h"
#include "app/ui/engine_window.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/engine.h"
#include "platform/multi_window.h"
#include "platform/preferences.h"
#include "platform/window_control_widget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

// From the long press reaching the main window's picker side (dialogs and
// settings out of the way) to the pre-launched picker window shown with the
// modes and its countdown running: the mode store, the hotkey preference, the
// call to the picker's engine and its window steps. Runs on whatever display
// QT_QPA_PLATFORM gives (offscreen, or the test services' X server).

namespace {

// Wraps a task so that the given loop quits as soon as the task finishes.
QCoro::Task<> waitFor(QCoro::Task<> task, QEventLoop *loop)
{
    co_await task;
    loop->quit();
}

void runToEnd(QCoro::Task<> task)
{
    QEventLoop loop;
    // The step runs detached while the local loop spins; if it has not finished after 5 s,
    // runToEnd returns anyway.
    platform::startDetached(waitFor(std::move(task), &loop), QStringLiteral("Bench step"));
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Rig
{
    QTemporaryDir dir;
    platform::Engine mainEngine{platform::MultiWindow::mainWindowId, {}};
    // Called for each window the facility creates: the engine gets an EngineWindow whose root is
    // the picker app.
    platform::MultiWindow facility{[](platform::Engine &engine, const QStringList &) {
        auto *window = new EngineWindow;
        engine.setWindow(window);
        window->setRoot(makeModePickerApp(engine, window, platform::Clock::system()));
    }};
    ModePickerControl control{{[]() -> QCoro::Task<> { co_return; }, [] { return nullptr; }},
                              platform::Clock::system()};

    Rig()
    {
        // Preferences live in a file inside the temporary directory, so the modes and active mode
        // stored below stay there.
        platform::Preferences::setInstance(std::make_unique<platform::Preferences>(dir.filePath("prefs.json")));
        facility.setMainEngine(&mainEngine);
        platform::MultiWindow::setInstance(&facility);
        mainEngine.messenger()->setHandler(QStringLiteral("app/main_handler"),
                                           [this](platform::MethodCall call) -> QCoro::Task<platform::Value> {
                                               // Passes the picker's ready message on to the
                                               // control; every method, ready or not, is answered
                                               // with true.
                                               if (call.method == mode_picker_protocol::pickerReady)
                                                   control.onPickerReady();
                                               co_return true;
                                           });
        QList<Mode> modes;
        for (int i = 0; i < 6; ++i) {
            Mode mode = ModeStorage::defaultMode();
            mode.id = QStringLiteral("mode-%1").arg(i);
            mode.name = QStringLiteral("Mode %1").arg(i);
            modes.append(mode);
        }
        // Each store step is run to its end before the next, so the six modes and the active one
        // are stored before the picker is pre-launched.
        runToEnd(ModeStorage::reorderModes(modes));
        runToEnd(ActiveModeManager::setActiveMode(modes.at(2)));
        runToEnd(control.preLaunchModePicker());
        // Let the picker report ready before the first press.
        QEventLoop settle;
        QTimer::singleShot(200, &settle, &QEventLoop::quit);
        settle.exec();
    }

    // Both global instances are cleared here because the objects they point to die with the rig.
    ~Rig()
    {
        control.closePickerIfOpen();
        platform::MultiWindow::setInstance(nullptr);
        platform::Preferences::setInstance(nullptr);
    }

    // Dereferences pickerWindowId, so it is valid only after the benchmark has checked that the id
    // is set.
    QWidget *pickerWindow() const { return facility.engine(*control.pickerWindowId())->window(); }
};

void BM_LongPressToPickerVisible(benchmark::State &state)
{
    Rig rig;
    if (!rig.control.pickerWindowId()) {
        state.SkipWithError("the picker window was not created");
        return;
    }
    QWidget *picker = rig.pickerWindow();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QEventLoop loop;
        QMetaObject::Connection opened =
            QObject::connect(&rig.control, &ModePickerControl::pickerOpenChanged, &loop, [&](bool open) {
                if (open)
                    loop.quit();
            });
        platform::startDetached(rig.control.showModePicker(), QStringLiteral("Long press"));
        // If the picker is already open by the time showModePicker first yields, the loop is
        // skipped and the time stops at once.
        if (!rig.control.isPickerOpen())
            loop.exec();
        const qint64 elapsed = timer.nsecsElapsed();
        // Dropped before the next iteration connects its own loop to the same signal.
        QObject::disconnect(opened);
        if (!picker->isVisible()) {
            state.SkipWithError("the picker did not show");
            return;
        }
        state.SetIterationTime(double(elapsed) / 1e9);
        // Dismissing, hiding and processing the pending events returns the picker to its hidden
        // state, so every show is measured from the same start.
        rig.control.dismissPicker();
        picker->hide();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_LongPressToPickerVisible)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
