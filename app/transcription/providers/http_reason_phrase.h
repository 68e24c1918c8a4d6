#pragma once

#include <QString>

namespace platform {
struct HttpResponse;
}

// The reason phrase of an answer's status line ("Not Found" for 404); the
// standard phrase of the status, or empty for a status without one.
QString httpReasonPhrase(const platform::HttpResponse &response);
