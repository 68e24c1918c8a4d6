/*
 * Finds the active mode by matching the stored id against ModeStorage's list, and falls back to
 * the first stored mode.
 */
#include "app/modes/active_mode_manager.h"

#include "app/support/preference_keys.h"
#include "app/modes/mode_storage.h"
#include "platform/preferences.h"

QCoro::Task<std::optional<QString>> ActiveModeManager::getActiveModeId()
{
    co_return co_await platform::Preferences::instance().getString(prefkeys::activeModeId.key());
}

QCoro::Task<Mode> ActiveModeManager::getActiveMode()
{
    const std::optional<QString> activeId = co_await getActiveModeId();
    const QList<Mode> modes = co_await ModeStorage::getModes();
    for (const Mode &mode : modes) {
        if (activeId && mode.id == *activeId)
            co_return mode;
    }
    // getModes never answers an empty list, because it stores the default mode first, so first()
    // always has an element here.
    co_return modes.first();
}

QCoro::Task<> ActiveModeManager::setActiveMode(Mode mode)
{
    co_await platform::Preferences::instance().setString(prefkeys::activeModeId.key(), mode.id);
}

QCoro::Task<> ActiveModeManager::ensureActiveMode()
{
    const QList<Mode> modes = co_await ModeStorage::getModes();
    const std::optional<QString> activeId = co_await getActiveModeId();
    // The list is read before the id, so on a fresh store getModes has already written the default
    // mode, which then becomes the active one.
    if (!activeId && !modes.isEmpty()) {
        auto set = setActiveMode(modes.first());
        co_await set;
    }
}
