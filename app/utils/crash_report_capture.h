#pragma once

#include <exception>

// Hands a failure that matters to the crash-report service.
void captureCrashReport(const std::exception &error);
void captureCrashReport(std::exception_ptr error);
