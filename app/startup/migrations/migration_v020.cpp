/*
 * Writes the 0.1.x hotkey preset into preferences only when no preset is stored yet, so a later
 * default cannot replace the hotkey those users had without ever saving it.
 */
#include "app/startup/migrations/migration_v020.h"

#include "app/support/preference_keys.h"
#include "platform/log.h"
#include "platform/preferences.h"

using platform::debugLog;

QCoro::Task<> MigrationV020::migrate()
{
    debugLog(QStringLiteral("Running migration to 0.2.0 (from v0.1.x)"));
    platform::Preferences &prefs = platform::Preferences::instance();
    const QString key = prefkeys::selectedHotkeyPreset.key();
    // Only presence is checked, so any stored preset is kept whatever its value; one that
    // getString cannot return as text is logged as "null".
    if (co_await prefs.containsKey(key)) {
        const std::optional<QString> preset = co_await prefs.getString(key);
        debugLog(QStringLiteral("User has custom hotkey, preserving: ") + preset.value_or(QStringLiteral("null")));
    } else {
        debugLog(QStringLiteral("Setting legacy macOS hotkey: Ctrl+Option"));
        co_await prefs.setString(key, QStringLiteral("ctrlOption"));
        debugLog(QStringLiteral("Legacy hotkey preset saved: ctrlOption"));
    }
    debugLog(QStringLiteral("Migration to 0.2.0 completed"));
}
