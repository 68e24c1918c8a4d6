/*
 * Holds the mode editor's form values and rules apart from any widget. The constructor seeds the
 * choices from the edited mode or from defaults, start() launches the two loaders, and each on...
 * handler updates the choices and emits changed() so the page can redraw from the getters. Long
 * steps (download, delete, provider creation, storing) are coroutines that await EditModePageUi
 * and check a QPointer to this after each await, returning quietly if the state was destroyed
 * meanwhile. The engine is held as a string: "cloud", "local", or "provider:" plus a provider id.
 * A saved custom mode stores only "custom" and is mapped back to its provider once the providers
 * are read.
 */
#include "app/settings/modes/edit_mode_page_state.h"

#include "app/i18n/current_translations.h"
#include "app/settings/remote_mode_manager.h"
#include "app/transcription/local/local_models.h"
#include "app/transcription/local/local_transcription_service.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/device_info.h"
#include "platform/exception.h"
#include "platform/log.h"

#include <QPointer>
#include <algorithm>

namespace {

// Engine field values. A provider entry is providerPrefix followed by the provider id, e.g.
// "provider:abc" for id "abc"; isCustomMode and selectedProvider split it back at the prefix.
const QString cloudValue = QStringLiteral("cloud");
const QString localValue = QStringLiteral("local");
const QString customValue = QStringLiteral("custom");
const QString providerPrefix = QStringLiteral("provider:");

}

EditModePageState::EditModePageState(std::optional<Mode> mode, RemoteModeManager &modeManager, EditModePageUi &ui,
                                     platform::Clock &clock, QObject *parent)
    : QObject(parent), m_mode(std::move(mode)), m_modeManager(modeManager), m_ui(ui), m_clock(clock),
      m_cpuArchitecture(&platform::device::cpuArchitecture)
{
    // An edited custom mode keeps plain "custom" here until loadProvidersWithModels finds the
    // provider that owns its model. Until then isProviderMissing stays false, because providers
    // are still loading.
    m_selectedTranscriptionMode = m_mode ? m_mode->transcriptionMode : cloudValue;
    m_selectedInputLanguage = m_mode ? m_mode->inputLanguage : languages::autoDetectCode;
    m_selectedOutputLanguage = m_mode ? m_mode->outputLanguage : languages::sameLanguageCode;
    if (m_mode) {
        m_name = m_mode->name;
        m_instructions = m_mode->prompt;
        m_selectedLocalModel = m_mode->localModel;
        m_selectedProviderModelId = m_mode->providerModelId;
    }
}

void EditModePageState::start()
{
    // Both tasks run at the same time and neither is awaited. Each one sets its own loading flag
    // and emits changed() at its start and at its end.
    platform::startDetached(loadDownloadedModels(), QStringLiteral("Error loading model status: "));
    platform::startDetached(loadProvidersWithModels(), QStringLiteral("Error loading providers: "));
}

// Marks loading, then asks the local service for every model's status. It replaces the downloaded
// map and records whether this processor runs local models. A failure is logged and leaves the
// previous map in place. The loading flag is cleared either way, unless the state was destroyed
// during the await.
QCoro::Task<> EditModePageState::loadDownloadedModels()
{
    QPointer self(this);
    m_isLoadingModels = true;
    emit changed();
    try {
        auto check = LocalTranscriptionService::checkAllModels();
        const QList<QPair<QString, bool>> models = co_await check;
        // The await may outlive this object, so the QPointer is checked before any member is
        // touched.
        if (!self)
            co_return;
        const bool runsLocal = ::runsLocalModels(m_cpuArchitecture());
        // Cleared before refilling, so a model deleted since the last load no longer counts as
        // downloaded.
        m_downloadedModels.clear();
        for (const auto &[key, downloaded] : models)
            m_downloadedModels.insert(key, downloaded);
        m_runsLocalModels = runsLocal;
    } catch (...) {
        platform::debugLog(QStringLiteral("Error loading model status: ") +
                           currentExceptionText(std::current_exception()));
    }
    if (!self)
        co_return;
    m_isLoadingModels = false;
    emit changed();
}

// Replaces the provider list. For an edited custom mode it then searches every provider's models
// for the stored model id and selects "provider:" plus the owner's id. If no provider owns the
// model, the selection stays "custom", and isProviderMissing reports this once loading ends.
QCoro::Task<> EditModePageState::loadProvidersWithModels()
{
    QPointer self(this);
    m_isLoadingProviders = true;
    emit changed();
    try {
        auto read = ProviderStorage::getProvidersWithModels();
        QList<ProviderWithModels> providers = co_await read;
        if (!self)
            co_return;
        m_providersWithModels = std::move(providers);
        if (m_mode && m_mode->transcriptionMode == customValue && m_mode->providerModelId) {
            const auto owner = std::find_if(m_providersWithModels.cbegin(), m_providersWithModels.cend(),
                                            [this](const ProviderWithModels &entry) {
                                                return std::any_of(entry.models.cbegin(), entry.models.cend(),
                                                                   [this](const ProviderModel &model) {
                                                                       return model.id == *m_mode->providerModelId;
                                                                   });
                                            });
            if (owner != m_providersWithModels.cend())
                m_selectedTranscriptionMode = providerPrefix + owner->provider.id;
        }
    } catch (...) {
        platform::debugLog(QStringLiteral("Error loading providers: ") + currentExceptionText(std::current_exception()));
    }
    if (!self)
        co_return;
    m_isLoadingProviders = false;
    emit changed();
}

bool EditModePageState::isLocalMode() const
{
    return m_selectedTranscriptionMode == localValue;
}

bool EditModePageState::isCustomMode() const
{
    return m_selectedTranscriptionMode.startsWith(providerPrefix);
}

// Strips the prefix and looks the id up in the loaded list. Returns nothing for cloud, local,
// plain "custom", or an id that is not in the list yet.
std::optional<Provider> EditModePageState::selectedProvider() const
{
    if (!isCustomMode())
        return std::nullopt;
    const QString id = m_selectedTranscriptionMode.mid(providerPrefix.size());
    for (const ProviderWithModels &entry : m_providersWithModels)
        if (entry.provider.id == id)
            return entry.provider;
    return std::nullopt;
}

// Looks the provider up again by its id to reach the model list stored beside it. Returns empty
// when no provider is selected.
QList<ProviderModel> EditModePageState::selectedProviderModels() const
{
    const std::optional<Provider> provider = selectedProvider();
    if (!provider)
        return {};
    for (const ProviderWithModels &entry : m_providersWithModels)
        if (entry.provider.id == provider->id)
            return entry.models;
    return {};
}

bool EditModePageState::isProviderMissing() const
{
    // Until the providers are read, "custom" may still find its provider.
    return !m_isLoadingProviders && m_selectedTranscriptionMode == customValue;
}

std::optional<QString> EditModePageState::engineError() const
{
    if (isProviderMissing())
        return t.mode.providerMissing();
    return std::nullopt;
}

void EditModePageState::setName(const QString &name)
{
    // Example: with nameLimit 64, a name whose 64th unit is the first half of an emoji keeps 63
    // units, so the pair is not split. The check runs only when something was cut.
    QString limited = name.left(nameLimit);
    if (limited.size() < name.size() && limited.back().isHighSurrogate())
        limited.chop(1);
    m_name = limited;
}

// Order: cloud; local, only when this processor runs local models; a separator, only when there
// are providers; one entry per provider; and the create-provider action last. A plain "custom"
// selection has no entry, so the field shows engineFallbackLabel instead.
QList<EngineEntry> EditModePageState::engineEntries() const
{
    QList<EngineEntry> entries{{cloudValue, t.provider.builtInCloud()}};
    if (m_runsLocalModels)
        entries.append({localValue, t.provider.builtInLocal()});
    if (!m_providersWithModels.isEmpty())
        entries.append({separatorValue, {}, EngineEntry::Kind::separator});
    for (const ProviderWithModels &entry : m_providersWithModels)
        entries.append({providerPrefix + entry.provider.id, entry.provider.name});
    entries.append({createProviderValue, t.provider.createProvider(), EngineEntry::Kind::createProvider});
    return entries;
}

// Local gets its label even when the local entry is hidden on this processor. Any other unmatched
// value, such as a "custom" whose provider is missing, is shown as the raw string.
QString EditModePageState::engineFallbackLabel() const
{
    if (isLocalMode())
        return t.provider.builtInLocal();
    return m_selectedTranscriptionMode;
}

QString EditModePageState::engineInfoText() const
{
    // A running download takes precedence over the description of the selected engine.
    if (m_isDownloading)
        return t.mode.downloadingModel();
    if (isLocalMode())
        return t.mode.localModeInfo();
    if (isCustomMode())
        return t.provider.customModeInfo();
    return t.mode.cloudModeInfo();
}

QString EditModePageState::localModelHint() const
{
    if (!m_selectedLocalModel)
        return t.mode.selectModelHint();
    const std::optional<LocalModelInfo> model = findLocalModel(*m_selectedLocalModel);
    if (model && model->englishOnly)
        return t.mode.modelEnglishOnly();
    return t.mode.modelMultiLanguage();
}

// Same-language is never an input choice. With a local model selected, only auto-detect and the
// languages the model's supportsLanguage accepts remain.
QList<languages::LanguageEntry> EditModePageState::inputLanguageEntries() const
{
    std::optional<LocalModelInfo> model;
    if (isLocalMode() && m_selectedLocalModel)
        model = findLocalModel(*m_selectedLocalModel);
    QList<languages::LanguageEntry> entries;
    for (const languages::LanguageEntry &entry : languages::supportedLanguages()) {
        if (entry.code == languages::sameLanguageCode)
            continue;
        if (model && entry.code != languages::autoDetectCode && !model->supportsLanguage(entry.code))
            continue;
        entries.append(entry);
    }
    return entries;
}

QList<languages::LanguageEntry> EditModePageState::outputLanguageEntries() const
{
    QList<languages::LanguageEntry> entries = languages::supportedLanguages();
    // Auto-detect cannot be an output target, so it is removed here; same-language stays.
    entries.removeIf([](const languages::LanguageEntry &entry) { return entry.code == languages::autoDetectCode; });
    return entries;
}

QString EditModePageState::title() const
{
    return isEditMode() ? t.mode.editMode() : t.mode.createNewMode();
}

QString EditModePageState::saveButtonText() const
{
    if (m_isDownloading)
        return t.mode.downloading();
    return isEditMode() ? t.saveChanges() : t.mode.createMode();
}

// Empty and separator values are ignored. Create-provider is never kept as the selection: the
// provider editor is awaited, the providers are reloaded, and then either the new provider is
// selected with no model or the previous selection is restored. Any other value becomes the
// selection and clears the provider model; it also clears the local model unless the value is
// local.
QCoro::Task<> EditModePageState::onTranscriptionModeChanged(QString value)
{
    if (value.isEmpty() || value == separatorValue)
        co_return;
    if (value == createProviderValue) {
        QPointer self(this);
        // Saved before the editor opens, so closing it unsaved can put the field back.
        const QString previous = m_selectedTranscriptionMode;
        auto create = m_ui.createProvider();
        const std::optional<QString> providerId = co_await create;
        if (!self)
            co_return;
        // The reload is awaited before the selection changes, so selectedProvider and
        // engineEntries can find a newly created id.
        auto reload = loadProvidersWithModels();
        co_await reload;
        if (!self)
            co_return;
        if (providerId) {
            m_selectedTranscriptionMode = providerPrefix + *providerId;
            m_selectedProviderModelId.reset();
        } else {
            m_selectedTranscriptionMode = previous;
        }
        emit changed();
        co_return;
    }
    m_selectedTranscriptionMode = value;
    m_selectedProviderModelId.reset();
    if (value != localValue)
        m_selectedLocalModel.reset();
    emit changed();
}

// A downloaded model is selected at once, and unknown keys are ignored. Otherwise the user is
// asked first. The download then runs with isDownloading set, which blocks saving and changes the
// button text. The model is selected only if the download completed.
QCoro::Task<> EditModePageState::onLocalModelChosen(QString key)
{
    if (key.isEmpty())
        co_return;
    if (m_downloadedModels.value(key)) {
        m_selectedLocalModel = key;
        resetInputLanguageIfNeeded(key);
        emit changed();
        co_return;
    }
    const std::optional<LocalModelInfo> model = findLocalModel(key);
    if (!model)
        co_return;
    QPointer self(this);
    auto ask = m_ui.confirmDownload(*model);
    const bool proceed = co_await ask;
    if (!self || !proceed)
        co_return;
    m_isDownloading = true;
    emit changed();
    auto download = downloadModel(key);
    const bool downloaded = co_await download;
    if (!self)
        co_return;
    m_isDownloading = false;
    if (downloaded) {
        m_selectedLocalModel = key;
        resetInputLanguageIfNeeded(key);
    }
    emit changed();
}

// Returns whether the progress dialog reported the file complete; an exception counts as not
// downloaded. The statuses are reloaded in every case, so the field shows what the service now
// reports.
QCoro::Task<bool> EditModePageState::downloadModel(QString key)
{
    const std::optional<LocalModelInfo> model = findLocalModel(key);
    if (!model)
        co_return false;
    QPointer self(this);
    bool downloaded = false;
    try {
        auto dialog = m_ui.downloadWithProgress(*model);
        downloaded = co_await dialog;
    } catch (...) {
        platform::debugLog(QStringLiteral("Error downloading model: ") + currentExceptionText(std::current_exception()));
    }
    if (!self)
        co_return false;
    auto reload = loadDownloadedModels();
    co_await reload;
    co_return downloaded;
}

// Keeps the input language when it is auto-detect or the model supports it. Otherwise an
// English-only model gets "en" and any other model gets auto-detect, so the form never holds a
// language the model rejects.
void EditModePageState::resetInputLanguageIfNeeded(const QString &key)
{
    const std::optional<LocalModelInfo> model = findLocalModel(key);
    if (!model || m_selectedInputLanguage == languages::autoDetectCode ||
        model->supportsLanguage(m_selectedInputLanguage))
        return;
    m_selectedInputLanguage = model->englishOnly ? QStringLiteral("en") : languages::autoDetectCode;
}

void EditModePageState::onProviderModelChosen(const QString &id)
{
    m_selectedProviderModelId = id;
    emit changed();
}

void EditModePageState::onInputLanguageChosen(const QString &code)
{
    m_selectedInputLanguage = code;
    emit changed();
}

void EditModePageState::onOutputLanguageChosen(const QString &code)
{
    m_selectedOutputLanguage = code;
    emit changed();
}

// After confirmation, deletes the file and reloads the statuses. If either step throws, a failure
// notice is shown and the selection is left alone. On success, a deleted model that was selected
// is unselected, since it would need a new download.
QCoro::Task<> EditModePageState::deleteModel(QString key)
{
    const std::optional<LocalModelInfo> model = findLocalModel(key);
    if (!model)
        co_return;
    QPointer self(this);
    auto ask = m_ui.confirmDeleteModel(*model);
    const bool confirmed = co_await ask;
    if (!self || !confirmed)
        co_return;
    std::optional<QString> failure;
    try {
        auto deletion = LocalTranscriptionService::deleteModel(key);
        co_await deletion;
        if (!self)
            co_return;
        auto reload = loadDownloadedModels();
        co_await reload;
    } catch (...) {
        failure = currentExceptionText(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        m_ui.showNotice(t.mode.modelDeleteFailed(*failure), EditModePageUi::Notice::failure);
        co_return;
    }
    if (m_selectedLocalModel == key)
        m_selectedLocalModel.reset();
    emit changed();
    m_ui.showNotice(t.mode.modelDeletedSuccess(), EditModePageUi::Notice::plain);
}

// Errors are recomputed from scratch on each save. The two model checks cannot both apply, so at
// most one of them sets m_modelError. The engine error is not stored: it comes from
// isProviderMissing, so a mode with a lost provider cannot be saved until another engine is
// chosen.
bool EditModePageState::validate()
{
    m_nameError.reset();
    m_modelError.reset();
    if (m_name.isEmpty())
        m_nameError = t.mode.modeNameValidationError();
    if (isLocalMode() && !m_selectedLocalModel)
        m_modelError = t.mode.pleaseSelectModel();
    if (isCustomMode() && !m_selectedProviderModelId)
        m_modelError = t.provider.pleaseSelectModel();
    emit changed();
    return !m_nameError && !engineError() && !m_modelError;
}

Mode EditModePageState::buildMode() const
{
    Mode mode;
    // A new mode takes the clock's current milliseconds since the epoch as its id; an edited mode
    // keeps its own id.
    mode.id = m_mode ? m_mode->id : QString::number(m_clock.now().toMSecsSinceEpoch());
    mode.name = m_name;
    // A selected provider is stored as "custom" and identified only by providerModelId. Each model
    // field is filled only for its own engine, so switching engines drops the other engine's
    // model.
    mode.transcriptionMode = isCustomMode() ? customValue : m_selectedTranscriptionMode;
    mode.inputLanguage = m_selectedInputLanguage;
    mode.outputLanguage = m_selectedOutputLanguage;
    mode.prompt = m_instructions;
    if (isLocalMode())
        mode.localModel = m_selectedLocalModel;
    if (isCustomMode())
        mode.providerModelId = m_selectedProviderModelId;
    return mode;
}

QCoro::Task<> EditModePageState::saveMode()
{
    // Before the providers are read an edited "custom" mode cannot name its
    // provider: a save now would store it without its model.
    if (!canSave() || !validate())
        co_return;
    const std::optional<Provider> provider = selectedProvider();
    // For a Deepgram provider, an auto-detect input language stops the save with a warning, and
    // nothing is stored.
    if (provider && provider->type == ProviderType::deepgram &&
        m_selectedInputLanguage == languages::autoDetectCode) {
        m_ui.showNotice(t.provider.languageRequired(), EditModePageUi::Notice::warning);
        co_return;
    }
    QPointer self(this);
    const Mode mode = buildMode();
    // Edits update the stored mode and new modes are added. The page is left only after storing
    // finishes and only if this state still exists; an exception from the store propagates out of
    // this task.
    auto store = isEditMode() ? m_modeManager.updateMode(mode) : m_modeManager.saveMode(mode);
    co_await store;
    if (self)
        m_ui.leave();
}
