#pragma once

#include <QString>
#include <optional>

// The outcome of a provider connection test, shown by the provider and model
// editors (English only).
struct ConnectionTestResult
{
    bool success = false;
    std::optional<int> statusCode;
    std::optional<QString> error;

    static ConnectionTestResult successful() { return {true, std::nullopt, std::nullopt}; }
    static ConnectionTestResult failed(QString error, std::optional<int> statusCode = std::nullopt)
    {
        return {false, statusCode, std::move(error)};
    }

    // The text the editors show; empty for a success.
    QString displayError() const;
    QString toString() const;
};
