/*
 * Keeps the main window's messenger in a guarded static and routes every host call through it.
 * Invoke builds a MethodChannel for each call on that messenger, and send wraps invoke in a task
 * that swallows any failure.
 */
#include "app/host_channels/host_messenger.h"

#include "app/audio/volume_controller.h"
#include "platform/method_channel.h"
#include "platform/platform_exception.h"

#include <QPointer>

namespace host_channels {
namespace {

QPointer<platform::BinaryMessenger> &sharedMessenger()
{
    // A QPointer, so once the messenger object is destroyed mainMessenger returns null and calls
    // fail as a missing plug-in.
    static QPointer<platform::BinaryMessenger> messenger;
    return messenger;
}

}

platform::BinaryMessenger *mainMessenger()
{
    return sharedMessenger();
}

void setMainMessenger(platform::BinaryMessenger *messenger)
{
    sharedMessenger() = messenger;
    VolumeController::instance().setMessenger(messenger);
}

QCoro::Task<platform::Value> invoke(QString channel, QString method, platform::Value arguments)
{
    platform::BinaryMessenger *messenger = mainMessenger();
    // Thrown inside the coroutine, so the caller sees it when awaiting the task, not at the call.
    if (!messenger)
        throw platform::MissingPluginException(method, channel);
    platform::MethodChannel target(std::move(channel), messenger);
    auto call = target.invokeMethod(std::move(method), std::move(arguments));
    co_return co_await call;
}

namespace {

QCoro::Task<> invokeIgnoringAnswer(QString channel, QString method, platform::Value arguments)
{
    try {
        auto call = invoke(std::move(channel), std::move(method), std::move(arguments));
        co_await call;
    } catch (...) {
    }
}

}

void send(QString channel, QString method, platform::Value arguments)
{
    // The task is neither kept nor awaited; the empty catch drops a missing channel or a host
    // error silently.
    invokeIgnoringAnswer(std::move(channel), std::move(method), std::move(arguments));
}

}
