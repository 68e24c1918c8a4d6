/*
 * Keeps the modes page's copy of the dictation modes, read from ModeStorage. Save, update and
 * delete go through afterChange, which awaits the store, starts the tray and panel refreshes
 * without waiting for them, and reloads the list. Reordering instead shows the new order at once
 * and reloads only if storing it fails.
 */
#include "app/settings/remote_mode_manager.h"

#include "app/main_handler/main_window_access.h"
#include "app/modes/mode_storage.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/log.h"

namespace {

// The tray menu and the recording panel follow the store; neither is waited for.
void refreshMainWindow()
{
    MainWindowAccess *mainWindow = MainWindowAccess::instance();
    if (!mainWindow)
        return;
    platform::startDetached(mainWindow->rebuildTrayMenu(), QStringLiteral("Error rebuilding tray menu: "));
    platform::startDetached(mainWindow->refreshModes(), QStringLiteral("Error refreshing modes: "));
}

}

RemoteModeManager &RemoteModeManager::instance()
{
    static RemoteModeManager manager;
    return manager;
}

QCoro::Task<> RemoteModeManager::loadModes()
{
    try {
        auto stored = ModeStorage::getModes();
        modes = co_await stored;
    } catch (...) {
        platform::debugLog(QStringLiteral("Error loading modes: ") + currentExceptionText(std::current_exception()));
        modes.clear();
    }
    emit changed();
}

QCoro::Task<> RemoteModeManager::afterChange(QCoro::Task<> storeChange, QString failurePrefix)
{
    try {
        co_await storeChange;
    } catch (...) {
        platform::debugLog(failurePrefix + currentExceptionText(std::current_exception()));
        // A failed store change skips both the refresh and the reload, so modes keeps its last
        // loaded content.
        co_return;
    }
    refreshMainWindow();
    auto reload = loadModes();
    co_await reload;
}

QCoro::Task<> RemoteModeManager::saveMode(Mode mode)
{
    auto change = afterChange(ModeStorage::saveMode(mode), QStringLiteral("Error saving mode: "));
    co_await change;
}

QCoro::Task<> RemoteModeManager::updateMode(Mode mode)
{
    auto change = afterChange(ModeStorage::updateMode(mode), QStringLiteral("Error updating mode: "));
    co_await change;
}

QCoro::Task<> RemoteModeManager::deleteMode(QString modeId)
{
    auto change = afterChange(ModeStorage::deleteMode(modeId), QStringLiteral("Error deleting mode: "));
    co_await change;
}

QCoro::Task<> RemoteModeManager::reorderModes(int oldIndex, int newIndex)
{
    QList<Mode> reordered = modes;
    // An oldIndex outside the list does nothing; newIndex is clamped instead.
    if (oldIndex < 0 || oldIndex >= reordered.size())
        co_return;
    const Mode moved = reordered.takeAt(oldIndex);
    // Removing the item shifts later places down by one. With A B C D, oldIndex 0 and newIndex 3
    // take A out, leaving B C D, and insert it at 2 to give B C A D; newIndex 4 gives B C D A.
    const int target = std::clamp(oldIndex < newIndex ? newIndex - 1 : newIndex, 0, int(reordered.size()));
    reordered.insert(target, moved);
    // Shown before it is stored, so the dragged item does not jump back while the store works.
    modes = reordered;
    emit changed();
    bool stored = true;
    try {
        auto store = ModeStorage::reorderModes(reordered);
        co_await store;
    } catch (...) {
        platform::debugLog(QStringLiteral("Error reordering modes: ") + currentExceptionText(std::current_exception()));
        stored = false;
    }
    if (!stored) {
        // The stored order is shown again.
        auto reload = loadModes();
        co_await reload;
        co_return;
    }
    refreshMainWindow();
}
