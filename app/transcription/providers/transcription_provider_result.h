#pragma once

#include <QString>
#include <optional>

// What a provider heard, and the language it says it detected.
struct TranscriptionProviderResult
{
    QString text;
    std::optional<QString> language;

    // For logs: the text cut to 50 characters and "...".
    QString toString() const;
};
