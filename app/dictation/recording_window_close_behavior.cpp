/*
 * Converts RecordingWindowCloseBehavior to and from its stored name and reads the stored value
 * from preferences. autoDetect is the fallback both for unknown names and for read failures.
 */
#include "app/dictation/recording_window_close_behavior.h"

#include "app/support/preference_keys.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/preferences.h"

QString closeBehaviorName(RecordingWindowCloseBehavior behavior)
{
    switch (behavior) {
    case RecordingWindowCloseBehavior::alwaysClose:
        return QStringLiteral("alwaysClose");
    case RecordingWindowCloseBehavior::alwaysOpen:
        return QStringLiteral("alwaysOpen");
    case RecordingWindowCloseBehavior::autoDetect:
        // autoDetect leaves the switch, so the return after it also covers any value outside the
        // three listed.
        break;
    }
    return QStringLiteral("autoDetect");
}

RecordingWindowCloseBehavior closeBehaviorFromName(const QString &name)
{
    // Only the two explicit names are tested. "alwaysOpen" gives alwaysOpen, while "autoDetect",
    // an empty string or any other text ends at the fallback.
    for (auto behavior : {RecordingWindowCloseBehavior::alwaysClose, RecordingWindowCloseBehavior::alwaysOpen}) {
        if (closeBehaviorName(behavior) == name)
            return behavior;
    }
    return RecordingWindowCloseBehavior::autoDetect;
}

QCoro::Task<RecordingWindowCloseBehavior> loadCloseBehavior()
{
    try {
        const std::optional<QString> stored =
            co_await platform::Preferences::instance().getString(prefkeys::recordingWindowCloseBehavior.key());
        // A missing key is read as the preference key's default text and mapped in the same way.
        co_return closeBehaviorFromName(stored.value_or(prefkeys::recordingWindowCloseBehavior.defaultText()));
    } catch (...) {
        platform::debugLog(QStringLiteral("Error getting recording window close behavior: ")
                           + currentExceptionText(std::current_exception()));
    }
    co_return RecordingWindowCloseBehavior::autoDetect;
}
