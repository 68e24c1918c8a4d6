#pragma once

#include <QCoro/QCoroTask>

struct CrashReportOptions;

// The crash-report client's options: the build's service address (none turns
// reports off), environment "production", distribution "linux", no
// performance traces, no debug output, at most 50 breadcrumbs.
void configureSentry(CrashReportOptions &options);

// Starts this engine's crash-report client with those options; ready when it completes.
QCoro::Task<> startCrashReporting();
