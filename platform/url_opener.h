#pragma once

#include "platform/exception.h"

namespace platform {

// An address we do not hand to the desktop: not http, https or mailto, or not
// an address at all.
class UrlRefusedException : public Exception
{
public:
    using Exception::Exception;
};

// Opens an http, https or mailto address with the user's default browser or
// mail program. Throws UrlRefusedException for any other address and Exception
// when the desktop cannot open it. The address itself never appears in a
// failure text: it may carry sign-in state.
void openUrl(const QString &address);

}
