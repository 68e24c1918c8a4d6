/*
 * Installs one handler on each of the three host channels of the given messenger. Each handler
 * records the call, throws for methods listed in failing and otherwise answers the scripted value.
 * The destructor removes the three handlers again. press() drives the hotkey channel the other
 * way, from the host to the app, and runs the task until it answers.
 */
#include "fake_host_channels.h"

#include "platform/platform_exception.h"
#include "support/coro.h"

namespace fakes {

FakeHostChannels::FakeHostChannels(platform::BinaryMessenger &messenger) : m_messenger(messenger)
{
    for (const char *name : {hotkeyChannel, windowLevelChannel, clipboardChannel}) {
        const QString channel = QString::fromLatin1(name);
        messenger.setHandler(channel, [this, channel](platform::MethodCall call) -> QCoro::Task<platform::Value> {
            calls.append({channel, call.method, call.arguments});
            // The failing check comes before the lookup, so a failing method throws even when an
            // answer is scripted for it.
            if (failing.contains(call.method))
                throw platform::PlatformException(QStringLiteral("FAILED"), call.method + QStringLiteral(" refused"));
            // A method with no scripted answer gets true.
            const platform::Value answer = answers.value(call.method, true);
            co_return answer;
        });
    }
}

FakeHostChannels::~FakeHostChannels()
{
    for (const char *name : {hotkeyChannel, windowLevelChannel, clipboardChannel})
        m_messenger.removeHandler(QString::fromLatin1(name));
}

void FakeHostChannels::unserve(const QString &channel)
{
    m_messenger.removeHandler(channel);
}

QStringList FakeHostChannels::methods(const QString &channel) const
{
    QStringList found;
    for (const Call &call : calls) {
        if (call.channel == channel)
            found.append(call.method);
    }
    return found;
}

platform::Value FakeHostChannels::press(const QString &method)
{
    return runTask(m_messenger.callFromHost(QString::fromLatin1(hotkeyChannel), {method, {}}));
}

}
