#pragma once

#include "platform/exception.h"

#include <functional>

namespace testsupport {

// The text form of what the call throws; "<no failure>" when it returns.
inline QString failureText(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::exception &error) {
        return exceptionText(error);
    }
    return QStringLiteral("<no failure>");
}

}
