/*
 * Fills the crash-report options from the build's address and the device's app version, then
 * starts the shared client with sendCrashReport as its sender.
 */
#include "app/crash_reports/crash_report_setup.h"

#include "app/crash_reports/crash_report_client.h"
#include "app/crash_reports/crash_report_sender.h"
#include "build_config.h"
#include "platform/device_info.h"

void configureSentry(CrashReportOptions &options)
{
    options.serviceUrl = QString::fromUtf8(buildconfig::crashReportUrl);
    options.environment = QStringLiteral("production");
    options.distribution = QStringLiteral("linux");
    options.release = platform::device::appVersion();
    options.tracesSampleRate = 0.0;
    options.debug = false;
    options.maxBreadcrumbs = 50;
}

QCoro::Task<> startCrashReporting()
{
    CrashReportOptions options;
    configureSentry(options);
    CrashReportClient::instance().start(std::move(options), sendCrashReport);
    // Nothing is awaited, so the task completes as soon as the client has started.
    co_return;
}
