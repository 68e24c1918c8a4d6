#pragma once

#include "platform/value.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <memory>

namespace platform {
class BinaryMessenger;
}

// The host calls that the first-run and sign-in screens make: the window level
// and taskbar entry ("window_level_channel") and the accessibility questions
// ("clipboard_service"). The host serves them on the main window's messenger,
// which start-up hands in; without one every call fails as not served.
class HostWindowRequests
{
public:
    static constexpr const char *windowLevelChannel = "window_level_channel";
    static constexpr const char *clipboardChannel = "clipboard_service";

    explicit HostWindowRequests(platform::BinaryMessenger *messenger = nullptr);

    static HostWindowRequests &instance();
    static void setInstance(std::unique_ptr<HostWindowRequests> requests);

    // Sent without waiting; failures are not reported.
    void setWindowAsRegular();
    void showInDock();

    // Throws when the host does not answer.
    QCoro::Task<platform::Value> callClipboardService(QString method);

private:
    void send(QString method, platform::Value arguments = {});

    QPointer<platform::BinaryMessenger> m_messenger;
};
