#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The host's accessibility answers. On Linux the host reads "trusted" as: the
// X server offers XTest, through which the paste keys are posted.
namespace AccessibilityHelper {

// Never prompts. A failed call or an answer that is not a boolean counts as false.
QCoro::Task<bool> hasAccessibilityPermissions();
// The trust state at the moment of the call; the host may show its own prompt.
QCoro::Task<bool> requestAccessibilityPermissions();
QString getInstructionText();

}
