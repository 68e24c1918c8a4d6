/*
 * Renders a connection test outcome as text for the editors and for logs. A known HTTP status wins
 * over the server's own error text, which is used only for other statuses or when no status came
 * back.
 */
#include "app/transcription/providers/connection_test_result.h"

QString ConnectionTestResult::displayError() const
{
    if (success)
        return {};
    // An empty error text tells the user nothing, so it counts as none.
    const bool hasError = error && !error->isEmpty();
    if (!statusCode)
        return hasError ? *error : QStringLiteral("Connection failed");
    const int status = *statusCode;
    switch (status) {
    case 401:
        return QStringLiteral("Authentication failed: Invalid API key");
    case 403:
        return QStringLiteral("Access denied: Check API key permissions");
    case 404:
        return QStringLiteral("Endpoint not found: Check the API URL");
    case 429:
        return QStringLiteral("Rate limit exceeded: Try again later");
    case 500:
    case 502:
    case 503:
        // 500, 502 and 503 share one message with the code filled in, e.g. "Server error (502):
        // Service temporarily unavailable".
        return QStringLiteral("Server error (%1): Service temporarily unavailable").arg(status);
    default:
        break;
    }
    if (!hasError)
        return QStringLiteral("Request failed with status %1").arg(status);
    return QStringLiteral("Error %1: %2").arg(QString::number(status), *error);
}

QString ConnectionTestResult::toString() const
{
    if (success)
        return QStringLiteral("ConnectionTestResult(success: true)");
    // Absent fields print as the word "null".
    return QStringLiteral("ConnectionTestResult(success: false, statusCode: %1, error: %2)")
        .arg(statusCode ? QString::number(*statusCode) : QStringLiteral("null"),
             error.value_or(QStringLiteral("null")));
}
