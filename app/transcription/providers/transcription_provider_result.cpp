/*
 * Formats a transcription result for logs, with the text cut short and a missing language shown as
 * "null".
 */
#include "app/transcription/providers/transcription_provider_result.h"

namespace {

constexpr qsizetype shownLength = 50;

QString shortened(const QString &text)
{
    if (text.size() <= shownLength)
        return text;
    // A 60-character text keeps its first 50 characters and gets "..." after them.
    qsizetype cut = shownLength;
    // Never split a surrogate pair.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QStringLiteral("...");
}

}

QString TranscriptionProviderResult::toString() const
{
    // A missing language is printed as "null".
    return QStringLiteral("TranscriptionProviderResult(text: %1, language: %2)")
        .arg(shortened(text), language.value_or(QStringLiteral("null")));
}
