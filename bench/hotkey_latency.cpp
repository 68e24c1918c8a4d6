/*
 * Drives the global hotkey plug-in end to end from one shared Rig. The plug-in listens through one
 * X display connection, while the rig types fake keys with XTest on a second connection. An
 * app-side handler on the plug-in's channel stamps each call it receives. Each benchmark posts key
 * events through post, blocks in waitFor until the handler has seen the expected method, and turns
 * the gap between the two stamps into a manual iteration time. report then sorts the collected
 * latencies into percentile counters.
 */
#include "host/global_hotkey_plugin.h"
#include "host/linux/x11_display.h"
#include "host/linux/x11_hotkey_backend.h"
#include "platform/clock.h"
#include "platform/engine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>

// From a key event posted with XTest to the moment the app logic's handler on
// "global_hotkey_listener" runs: the X server, the raw-event watcher, the
// plug-in's state machine and the channel hop. A short press is measured from
// the key release; a long press from the key press, minus the 0.5 s rule.
// Needs an X server (scripts/test-services start).

namespace {

struct Rig
{
    platform::Engine engine{0, {}};
    std::shared_ptr<host::X11Display> watcher = host::X11Display::open();
    host::GlobalHotkeyPlugin plugin{engine.messenger(), std::make_unique<host::X11HotkeyBackend>(watcher),
                                    platform::Clock::system()};
    // A connection separate from the watcher's, used only to send the fake key events, so typing
    // and listening do not share one Xlib queue.
    Display *keyboard = XOpenDisplay(nullptr);
    QElapsedTimer clock;
    qint64 arrivedAt = -1;
    QString arrived;
    QEventLoop *waiting = nullptr;

    Rig()
    {
        // Both post and the handler read this one timer, so their stamps can be subtracted
        // directly.
        clock.start();
        platform::MethodChannel app(QString::fromLatin1(host::GlobalHotkeyPlugin::channelName), engine.messenger());
        // Records the time and method of every call the plug-in makes to the app logic, and ends a
        // running waitFor loop if there is one.
        app.setHostCallHandler([this](platform::MethodCall call) -> QCoro::Task<platform::Value> {
            arrivedAt = clock.nsecsElapsed();
            arrived = call.method;
            if (waiting)
                waiting->quit();
            co_return platform::Value();
        });
        // Registers the hotkey that the benchmarks press; the 200 ms settle loop below gives the
        // plug-in time to take it up before any key is posted.
        const auto start = app.invokeMethod(QStringLiteral("startListening"),
                                            platform::ValueMap{{"modifiers", platform::ValueList{"control"}}, {"keyCode", 7}});
        QEventLoop settle;
        QTimer::singleShot(200, &settle, &QEventLoop::quit);
        settle.exec();
    }
    ~Rig() { XCloseDisplay(keyboard); }

    qint64 post(KeySym key, bool press)
    {
        // The clock is read before sending, so the latency includes the X server's delivery.
        const qint64 at = clock.nsecsElapsed();
        XTestFakeKeyEvent(keyboard, XKeysymToKeycode(keyboard, key), press, CurrentTime);
        // Without the flush, the XTest request could stay in Xlib's output buffer and add to the
        // measured time.
        XFlush(keyboard);
        return at;
    }

    // Runs the event loop until the app logic got `method`; the time it arrived.
    qint64 waitFor(const QString &method)
    {
        arrived.clear();
        QEventLoop loop;
        waiting = &loop;
        // After 5 s with no call the loop ends anyway, and the result becomes -1.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        if (arrived.isEmpty())
            loop.exec();
        waiting = nullptr;
        // A different method, or no call at all, gives -1, which the benchmarks turn into an
        // error.
        return arrived == method ? arrivedAt : -1;
    }
};

std::unique_ptr<Rig> shared;

Rig &rig()
{
    return *shared;
}

void report(benchmark::State &state, std::vector<double> latenciesMs, const char *what)
{
    if (latenciesMs.empty())
        return;
    std::sort(latenciesMs.begin(), latenciesMs.end());
    // Picks the element at floor(q * size), capped at the last one. For 300 values p95 is index
    // 285 and p99 is index 297; for 60 values p99 is index 59, the maximum.
    const auto at = [&](double q) { return latenciesMs[std::min(latenciesMs.size() - 1, size_t(q * latenciesMs.size()))]; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p95_ms"] = at(0.95);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = latenciesMs.back();
    std::printf("%s over %zu presses: min %.3f  p50 %.3f  p90 %.3f  p95 %.3f  p99 %.3f  max %.3f ms\n", what,
                latenciesMs.size(), latenciesMs.front(), at(0.5), at(0.9), at(0.95), at(0.99), latenciesMs.back());
}

void shortPress(benchmark::State &state)
{
    Rig &r = rig();
    std::vector<double> latencies;
    for (auto _ : state) {
        r.post(XK_Control_L, true);
        r.post(XK_x, true);
        // A short press is timed from this release, not from the press.
        const qint64 released = r.post(XK_x, false);
        const qint64 arrived = r.waitFor(QStringLiteral("onShortPress"));
        // Control is released only after the call arrives, so the modifier is held for the whole x
        // press and release.
        r.post(XK_Control_L, false);
        if (arrived < 0) {
            state.SkipWithError("onShortPress never arrived");
            break;
        }
        const double ms = (arrived - released) / 1e6;
        latencies.push_back(ms);
        // Manual time is in seconds, so 1.2 ms becomes 0.0012.
        state.SetIterationTime(ms / 1000);
    }
    report(state, latencies, "key release -> onShortPress");
}

void longPress(benchmark::State &state)
{
    Rig &r = rig();
    std::vector<double> latencies;
    for (auto _ : state) {
        r.post(XK_Control_L, true);
        const qint64 pressed = r.post(XK_x, true);
        const qint64 arrived = r.waitFor(QStringLiteral("onLongPress"));
        r.post(XK_x, false);
        r.post(XK_Control_L, false);
        if (arrived < 0) {
            state.SkipWithError("onLongPress never arrived");
            break;
        }
        // With the 0.5 s rule, an arrival 503 ms after the press counts as 3 ms.
        const double beyondRule = (arrived - pressed) / 1e6 - 500.0;
        latencies.push_back(beyondRule);
        // The sample list keeps a negative value as it is, while the manual time is clamped at
        // zero.
        state.SetIterationTime(std::max(0.0, beyondRule) / 1000);
    }
    report(state, latencies, "key press -> onLongPress, beyond 0.5 s");
}

}

BENCHMARK(shortPress)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(longPress)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // XTest and the X11 backend need the xcb platform; any other platform ends the run with status
    // 1.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "needs an X server: run under scripts/test-services\n");
        return 1;
    }
    shared = std::make_unique<Rig>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The rig is destroyed here, while QApplication still exists.
    shared.reset();
    return 0;
}
