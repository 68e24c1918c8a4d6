/*
 * Logs an exception's text as a crash report. The exception_ptr overload rethrows to reach a
 * std::exception and ignores any other thrown type.
 */
#include "app/utils/crash_report_capture.h"

#include "platform/exception.h"
#include "platform/log.h"

void captureCrashReport(const std::exception &error)
{
    platform::debugLog(QStringLiteral("Crash report: ") + exceptionText(error));
}

void captureCrashReport(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        captureCrashReport(e);
    } catch (...) {
    }
}
