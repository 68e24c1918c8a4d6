/*
 * Shoots the modes settings. A custom provider and a list of modes are stored, the settings are
 * opened on the modes page, and the page is reloaded. The shots cover the list with one mode and
 * with several, the new-mode editor before and after a save with empty fields, and the editors of
 * three stored modes. Storage tasks run detached, and each scene.advance gives them time to finish
 * before the next step.
 */
#include "screen_scene.h"
#include "screen_sets.h"

#include "app/dictation/recording_window.h"
#include "app/dictation/recording_window_state.h"
#include "app/ui/engine_window.h"
#include "app/modes/mode_storage.h"
#include "app/settings/modes/edit_mode_page.h"
#include "app/settings/modes/mode_card.h"
#include "app/settings/modes/mode_card_list.h"
#include "app/settings/modes/modes_page.h"
#include "app/settings/modes/modes_page_state.h"
#include "app/settings/settings_navigator.h"
#include "app/settings/settings_frame_state.h"
#include "app/settings/settings_page.h"
#include "app/transcription/providers/provider_storage.h"
#include "platform/detached.h"

#include <QPushButton>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

// Label given to every detached task in this file.
const QString what = QStringLiteral("Screens modes");

Mode makeMode(const QString &id, const QString &name, const QString &engine, const QString &prompt = {})
{
    // Every mode gets "auto" and "same" for its two language fields; callers overwrite these where
    // a shot needs them.
    return Mode{id, name, engine, QStringLiteral("auto"), QStringLiteral("same"), prompt, std::nullopt, std::nullopt};
}

// Stores provider "work" with model "whisper", which the "Work" mode refers to. A fixed creation
// time keeps the shots the same on any day.
QCoro::Task<> addWorkProvider()
{
    const auto created = ProviderTimestamp::fromDateTime(QDateTime(QDate(2026, 1, 15), QTime(9, 30)));
    Provider provider;
    provider.id = QStringLiteral("work");
    provider.name = QStringLiteral("Work OpenAI");
    provider.createdAt = provider.updatedAt = created;
    auto saveProvider = ProviderStorage::saveProvider(provider);
    co_await saveProvider;
    ProviderModel model{QStringLiteral("whisper"), provider.id, QStringLiteral("Whisper"), QStringLiteral("whisper-1"),
                        created};
    auto saveModel = ProviderStorage::saveModel(model);
    co_await saveModel;
}

// Stores `modes` and shows them on the modes page. The settings view is made
// once with the window, so the page is told to read the modes and providers again.
SettingsPage *openModesPage(ScreenScene &scene, QList<Mode> modes)
{
    // Stores the list, then advances 100 ms so the detached write finishes before the page reads
    // it.
    platform::startDetached(ModeStorage::reorderModes(std::move(modes)), what);
    scene.advance(100ms);
    RecordingWindowState &state = scene.screen()->state();
    // Settings are opened only on the first call; the second call reuses the open view.
    if (!state.isSettingsOpen()) {
        platform::startDetached(state.openSettings(), what);
        scene.advance(500ms);
    }
    auto *settings = scene.window()->findChild<SettingsPage *>();
    auto *page = settings ? settings->findChild<ModesPage *>() : nullptr;
    if (!page) {
        scene.fail("the modes page is missing");
        return nullptr;
    }
    // Selects entry 1 of the settings frame; the later currentPage() lookups rely on it being the
    // modes page.
    settings->state().select(1);
    // Reloads the modes and providers, since the page was built once and does not see the new
    // storage on its own.
    platform::startDetached(page->state().loadModes(), what);
    scene.advance(300ms);
    return settings;
}

// Opens the editor of the card at `index`, shoots it as `name` and leaves it.
void shootEditor(ScreenScene &scene, SettingsPage *settings, int index, const QString &name)
{
    auto *list = settings->currentPage()->findChild<ModeCardList *>();
    // QList::value gives a null pointer for an index out of range, so a missing card fails the
    // scene instead of crashing.
    auto *card = list ? qobject_cast<ModeCard *>(list->cards().value(index)) : nullptr;
    if (!card) {
        scene.fail("a mode card is missing");
        return;
    }
    card->editButton()->click();
    scene.advance(300ms);
    scene.shoot(name);
    // Popping returns to the list, so the next editor can be opened from it.
    settings->navigator().pop();
    scene.advance(300ms);
}

}

void shootModes(ScreenScene &scene)
{
    // The provider is stored first, so the "Work" mode finds its model.
    platform::startDetached(addWorkProvider(), what);
    scene.advance(100ms);

    SettingsPage *settings = openModesPage(scene, {makeMode(QStringLiteral("1"), QStringLiteral("Dictation"),
                                                            QStringLiteral("cloud"))});
    if (!settings)
        return;
    scene.shoot(QStringLiteral("modes-one"));

    Mode german = makeMode(QStringLiteral("2"), QStringLiteral("German letters"), QStringLiteral("cloud"),
                           QStringLiteral("Write formal letters with a greeting and a closing line, no slang."));
    german.inputLanguage = QStringLiteral("de");
    german.outputLanguage = QStringLiteral("en");
    Mode work = makeMode(QStringLiteral("3"), QStringLiteral("Work"), QStringLiteral("custom"));
    work.providerModelId = QStringLiteral("whisper");
    work.inputLanguage = QStringLiteral("en");
    Mode orphan = makeMode(QStringLiteral("4"), QStringLiteral("Old provider"), QStringLiteral("custom"));
    // No stored model has the id "gone", so this mode shows the editor for a deleted provider.
    orphan.providerModelId = QStringLiteral("gone");
    Mode offline = makeMode(QStringLiteral("5"), QStringLiteral("Offline"), QStringLiteral("local"));
    offline.localModel = QStringLiteral("standard-en");
    offline.inputLanguage = QStringLiteral("en");
    // The second list keeps "Dictation" first. Indices 2, 3 and 4 below are then "Work", "Old
    // provider" and "Offline".
    settings = openModesPage(scene, {makeMode(QStringLiteral("1"), QStringLiteral("Dictation"), QStringLiteral("cloud")),
                                     german, work, orphan, offline});
    if (!settings)
        return;
    scene.shoot(QStringLiteral("modes-several"));

    auto *create = settings->currentPage()->findChild<QPushButton *>(QStringLiteral("createModeButton"));
    create->click();
    scene.advance(300ms);
    scene.shoot(QStringLiteral("mode-editor-new"));
    // Saving the untouched new-mode editor produces the validation shot.
    settings->navigator().top()->findChild<QPushButton *>(QStringLiteral("saveModeButton"))->click();
    scene.advance(300ms);
    scene.shoot(QStringLiteral("mode-editor-validation"));
    // Leaves the new-mode editor without saving anything.
    settings->navigator().pop();
    scene.advance(300ms);

    shootEditor(scene, settings, 2, QStringLiteral("mode-editor-provider"));
    shootEditor(scene, settings, 3, QStringLiteral("mode-editor-provider-deleted"));
    // A local mode kept from another machine: this one is not arm64.
    shootEditor(scene, settings, 4, QStringLiteral("mode-editor-local"));

    // Closes the settings, so the scene is left on the recording window.
    platform::startDetached(scene.screen()->state().closeSettings(), what);
    scene.advance(300ms);
}
