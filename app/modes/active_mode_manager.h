#pragma once

#include "app/modes/mode.h"

#include <QCoro/QCoroTask>
#include <optional>

// Which stored mode is active, kept by id in the preference "active_mode_id".
// An absent id, or one naming a deleted mode, makes the first stored mode
// active. Nothing is caught: store failures and a corrupt mode list reach the caller.
class ActiveModeManager
{
public:
    static QCoro::Task<Mode> getActiveMode();
    static QCoro::Task<std::optional<QString>> getActiveModeId();
    // Stores the mode's id without checking that the mode is stored.
    static QCoro::Task<> setActiveMode(Mode mode);
    // At start-up: stores the first mode's id when no id is stored. A stored id of
    // a deleted mode is left as it is.
    static QCoro::Task<> ensureActiveMode();
};
