/*
 * Asks the host's clipboard service two yes-or-no questions about accessibility trust, and turns
 * every failure into false after logging it.
 */
#include "app/onboarding/accessibility_helper.h"

#include "app/i18n/current_translations.h"
#include "app/ui/host_window_requests.h"
#include "platform/exception.h"
#include "platform/log.h"

namespace AccessibilityHelper {
namespace {

// Any failure, whether the call throws or the answer is not a Bool, ends in the catch. The line
// plus the exception text goes to the debug log and the answer is false, so callers cannot tell a
// refusal from a broken call.
QCoro::Task<bool> askHost(QString method, QString failureLine)
{
    try {
        auto call = HostWindowRequests::instance().callClipboardService(std::move(method));
        const platform::Value answer = co_await call;
        if (answer.typeId() != QMetaType::Bool)
            throw Exception(QStringLiteral("unexpected answer ") + answer.toString());
        co_return answer.toBool();
    } catch (...) {
        platform::debugLog(failureLine + currentExceptionText(std::current_exception()));
        co_return false;
    }
}

}

QCoro::Task<bool> hasAccessibilityPermissions()
{
    return askHost(QStringLiteral("hasAccessibilityPermissions"), QStringLiteral("Error checking accessibility permissions: "));
}

QCoro::Task<bool> requestAccessibilityPermissions()
{
    return askHost(QStringLiteral("requestAccessibilityPermissionsNonSandbox"),
                   QStringLiteral("Error requesting accessibility permissions: "));
}

QString getInstructionText()
{
    return t.onboarding.accessibilityPermissionInstructions();
}

}
