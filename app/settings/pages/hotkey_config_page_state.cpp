/*
 * Holds the hotkey page's selection and saves it through the main window access. `open` reads the
 * saved preset while a separate delayed task reveals the keyboard. `choose` moves the selection,
 * and `save` stores it, restarts the host's listener and rolls back on error. Each coroutine keeps
 * a QPointer to itself, because the page can be destroyed while one is suspended. Every state
 * change emits `changed`.
 */
#include "app/settings/pages/hotkey_config_page_state.h"

#include "app/i18n/current_translations.h"
#include "app/settings/pages/hotkey_presets.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/log.h"

#include <QPointer>

// Both presets start at fnCtrl, so hasChanges is false before loading finishes.
HotkeyConfigPageState::HotkeyConfigPageState(MainWindowAccess *access, platform::Clock &clock, QObject *parent)
    : QObject(parent), m_access(access), m_clock(clock), m_selectedPreset(hotkey_presets::fallbackPreset),
      m_savedPreset(hotkey_presets::fallbackPreset)
{
}

QList<HotkeyPresetEntry> HotkeyConfigPageState::presets() const
{
    return m_access ? m_access->availableHotkeyPresets() : QList<HotkeyPresetEntry>();
}

QCoro::Task<> HotkeyConfigPageState::open()
{
    QPointer<HotkeyConfigPageState> self(this);
    // The 400 ms delay runs alongside the load, not after it, and open does not await it.
    platform::startDetached(showKeyboardLater(), QStringLiteral("Error showing the keyboard: "));
    QString preset = hotkey_presets::fallbackPreset;
    // Any failure, including a missing main window, leaves fnCtrl selected. The failure is only
    // logged.
    try {
        if (!m_access)
            throw Exception(QStringLiteral("No main window"));
        auto load = m_access->loadHotkeyPreset();
        preset = co_await load;
    } catch (...) {
        platform::debugLog(QStringLiteral("Error loading hotkey preset: ") + currentExceptionText(std::current_exception()));
        preset = hotkey_presets::fallbackPreset;
    }
    if (!self)
        co_return;
    // Selected and saved are set together, so nothing counts as changed right after loading.
    m_selectedPreset = m_savedPreset = preset;
    m_isLoading = false;
    emit changed();
}

QCoro::Task<> HotkeyConfigPageState::showKeyboardLater()
{
    QPointer<HotkeyConfigPageState> self(this);
    auto pause = m_clock.sleep(std::chrono::milliseconds(400));
    co_await pause;
    if (!self)
        co_return;
    m_showKeyboard = true;
    emit changed();
}

void HotkeyConfigPageState::choose(const QString &preset)
{
    // Choosing the current preset again emits nothing.
    if (preset == m_selectedPreset)
        return;
    m_selectedPreset = preset;
    emit changed();
}

namespace {

// Stores the preset and lets the host listen for it. Works on the main window's
// side alone, so it finishes when the page closes meanwhile.
QCoro::Task<> applyPreset(MainWindowAccess *access, QString preset)
{
    // The preset is always stored. The listener is restarted only when the host has a controller.
    auto store = access->saveHotkeyPreset(preset);
    co_await store;
    if (access->hasController()) {
        auto restart = access->restartHotkeyListener();
        co_await restart;
    }
}

}

QCoro::Task<bool> HotkeyConfigPageState::save()
{
    QPointer<HotkeyConfigPageState> self(this);
    // These values are copied before the first await, so the rollback can still run after the
    // object is gone.
    MainWindowAccess *access = m_access;
    const QString preset = m_selectedPreset;
    const QString previous = m_savedPreset;
    std::optional<QString> error;
    try {
        if (!access)
            throw Exception(QStringLiteral("No main window"));
        auto apply = applyPreset(access, preset);
        co_await apply;
    } catch (...) {
        error = currentExceptionText(std::current_exception());
    }
    // Worked case: saved fnCtrl, chose another, and the restart throws. fnCtrl is then stored and
    // restarted again.
    if (error) {
        if (access) {
            // A preset the host refused must not stay stored while the old one listens.
            try {
                auto restore = applyPreset(access, previous);
                co_await restore;
            } catch (...) {
                platform::debugLog(QStringLiteral("Error restoring hotkey preset: ")
                                   + currentExceptionText(std::current_exception()));
            }
        }
        if (self)
            emit failed(t.hotkeyUpdateFailed() + QStringLiteral(": ") + *error);
        co_return false;
    }
    // If the object was destroyed, true is still returned, because the preset was applied.
    if (!self)
        co_return true;
    // Updating the saved preset makes hasChanges false before the page hears `saved` and closes.
    m_savedPreset = preset;
    emit changed();
    emit saved(t.hotkeyUpdated());
    co_return true;
}
