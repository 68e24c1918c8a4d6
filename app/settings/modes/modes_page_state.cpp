/*
 * Holds the modes page's data and rules over the shared RemoteModeManager. It exposes the
 * manager's modes directly and passes on the manager's changed signal as its own. loadModes waits
 * for the modes and then for the providers, and only then leaves the loading state. deleteMode
 * checks the last-mode rule before it asks, and asks before it deletes; the card texts read the
 * providers kept from that load.
 */
#include "app/settings/modes/modes_page_state.h"

#include "app/i18n/current_translations.h"
#include "app/i18n/languages.h"
#include "app/settings/remote_mode_manager.h"
#include "platform/detached.h"

#include <QPointer>

ModesPageState::ModesPageState(RemoteModeManager &modeManager, QObject *parent)
    : QObject(parent), m_modeManager(modeManager)
{
    connect(&m_modeManager, &RemoteModeManager::changed, this, &ModesPageState::changed);
}

QCoro::Task<> ModesPageState::loadModes()
{
    // The object may be destroyed during the waits; self tells whether it can still be touched
    // afterwards.
    QPointer self(this);
    auto load = m_modeManager.loadModes();
    co_await load;
    auto providers = ProviderStorage::getProvidersWithModels();
    QList<ProviderWithModels> providersWithModels = co_await providers;
    // Checked only after the last wait, because nothing but the manager is used before it.
    if (!self)
        co_return;
    m_providersWithModels = std::move(providersWithModels);
    m_isLoading = false;
    emit changed();
}

const QList<Mode> &ModesPageState::modes() const
{
    return m_modeManager.modes;
}

void ModesPageState::reorderModes(int oldIndex, int newIndex)
{
    platform::startDetached(m_modeManager.reorderModes(oldIndex, newIndex), QStringLiteral("Error reordering modes: "));
}

QCoro::Task<> ModesPageState::deleteMode(QString id, std::function<QCoro::Task<bool>()> confirm,
                                         std::function<void(QString)> notice)
{
    // Refused before any question, so a lone mode never gets a confirmation that could not be
    // carried out.
    if (!canDelete()) {
        notice(t.mode.cannotDeleteLastMode());
        co_return;
    }
    QPointer self(this);
    auto question = confirm();
    const bool confirmed = co_await question;
    // No deletion happens when the answer is no or the state went away while the question was
    // open.
    if (!self || !confirmed)
        co_return;
    auto deletion = m_modeManager.deleteMode(id);
    co_await deletion;
}

QString ModesPageState::providerNameForMode(const Mode &mode) const
{
    if (mode.transcriptionMode == QStringLiteral("cloud"))
        return t.provider.builtInCloud();
    if (mode.transcriptionMode == QStringLiteral("local"))
        return t.provider.builtInLocal();
    // The first model with this id, across every provider, gives the name. A custom mode whose
    // model is not found falls through to its raw transcription mode text.
    if (mode.transcriptionMode == QStringLiteral("custom") && mode.providerModelId) {
        for (const ProviderWithModels &entry : m_providersWithModels)
            for (const ProviderModel &model : entry.models)
                if (model.id == *mode.providerModelId)
                    return entry.provider.name;
    }
    return mode.transcriptionMode;
}

QStringList ModesPageState::cardLines(const Mode &mode) const
{
    QStringList lines{t.mode.transcriptionMode() + QStringLiteral(": ") + providerNameForMode(mode),
                      t.mode.input() + QStringLiteral(": ") + languageDisplayText(mode.inputLanguage),
                      t.mode.output() + QStringLiteral(": ") + languageDisplayText(mode.outputLanguage)};
    // An empty prompt adds no line, so a card has three or four lines.
    if (!mode.prompt.isEmpty())
        lines << t.mode.instructions() + QStringLiteral(": ") + instructionPreview(mode.prompt);
    return lines;
}

QString languageDisplayText(const QString &code)
{
    for (const languages::LanguageEntry &entry : languages::supportedLanguages())
        if (entry.code == code)
            return entry.name;
    return code;
}

QString instructionPreview(const QString &prompt)
{
    // A 51-character prompt becomes its first 50 characters and "...", 53 in all.
    if (prompt.size() <= 50)
        return prompt;
    return prompt.left(50) + QStringLiteral("...");
}
