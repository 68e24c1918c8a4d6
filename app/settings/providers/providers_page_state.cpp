/*
 * Keeps the providers page's data and rules apart from its widgets. It loads the providers, the
 * download flags of local models and whether this processor runs them, and it tracks which cards
 * are open. Deletions run in a fixed order: refuse when modes use the models, else ask, remove and
 * reload. Each change emits changed, which the page answers with a full rebuild. Each coroutine
 * holds a QPointer to the state and stops after a wait if the state was destroyed.
 */
#include "app/settings/providers/providers_page_state.h"

#include "app/account/api_service.h"
#include "app/dictation/dictation_pipeline.h"
#include "app/i18n/current_translations.h"
#include "app/modes/mode_storage.h"
#include "app/transcription/local/local_models.h"
#include "app/transcription/local/local_transcription_service.h"
#include "app/transcription/providers/provider_key_storage.h"
#include "platform/device_info.h"
#include "platform/exception.h"
#include "platform/log.h"

#include <QPointer>

namespace {

// The names of the modes whose provider model is one of `modelIds` (only
// "custom" modes when `customOnly`), in store order.
QCoro::Task<QStringList> modesUsing(QStringList modelIds, bool customOnly)
{
    // Reads all modes from storage on each call. A mode without a provider model id never blocks a
    // deletion.
    const QList<Mode> modes = co_await ModeStorage::getModes();
    QStringList names;
    for (const Mode &mode : modes) {
        if (customOnly && mode.transcriptionMode != QLatin1String("custom"))
            continue;
        if (mode.providerModelId && modelIds.contains(*mode.providerModelId))
            names.append(mode.name);
    }
    co_return names;
}

}

// An empty function is replaced by the device's CPU-architecture query, so m_architecture can
// always be called.
ProvidersPageState::ProvidersPageState(Architecture architecture, QObject *parent)
    : QObject(parent),
      m_architecture(architecture ? std::move(architecture) : Architecture(&platform::device::cpuArchitecture))
{
}

LocalTranscriptionService &ProvidersPageState::localService() const
{
    return transcription_service::localTranscriptionService();
}

bool ProvidersPageState::canDeleteModelOf(const QString &providerId) const
{
    // A provider id that is not in the list gives false. Two or more models give true, and a
    // single model gives false.
    for (const ProviderWithModels &item : m_providersWithModels) {
        if (item.provider.id == providerId)
            return item.models.size() >= 2;
    }
    return false;
}

void ProvidersPageState::toggleLocalModels()
{
    m_localModelsExpanded = !m_localModelsExpanded;
    emit changed();
}

void ProvidersPageState::toggleProvider(const QString &providerId)
{
    // A missing id reads as closed, so the first toggle opens the card.
    m_expandedProviders[providerId] = !isProviderExpanded(providerId);
    emit changed();
}

std::optional<QString> ProvidersPageState::cloudQuotaLine(bool *italic)
{
    *italic = !ApiService::email;
    if (!ApiService::email)
        return t.provider.loginToSeeQuota();
    if (ApiService::minutesPerMonth)
        return t.provider.monthlyMinutes(*ApiService::minutesPerMonth);
    return std::nullopt;
}

QCoro::Task<> ProvidersPageState::loadProviders()
{
    QPointer self(this);
    // The flag is set and announced before the first await, so the page shows its spinner at once.
    m_isLoading = true;
    emit changed();
    try {
        // Both reads finish before any member is assigned, so a throw from either leaves the
        // previous lists as they were.
        const QList<ProviderWithModels> providers = co_await ProviderStorage::getProvidersWithModels();
        const QList<QPair<QString, bool>> models = co_await LocalTranscriptionService::checkAllModels();
        if (!self)
            co_return;
        const QString architecture = m_architecture();
        m_providersWithModels = providers;
        // Rebuilt from the check on each load, so keys that the check no longer reports drop out.
        m_downloadedModels.clear();
        for (const auto &[key, present] : models)
            m_downloadedModels.insert(key, present);
        m_runsLocalModels = runsLocalModels(architecture);
    } catch (...) {
        platform::debugLog(QStringLiteral("Error loading providers: ") + currentExceptionText(std::current_exception()));
    }
    if (!self)
        co_return;
    m_isLoading = false;
    emit changed();
}

QCoro::Task<> ProvidersPageState::deleteUnlessUsed(QStringList modelIds, bool customModesOnly, Dialogs dialogs,
                                                   std::function<QCoro::Task<>()> remove)
{
    QPointer self(this);
    const QStringList blocking = co_await modesUsing(std::move(modelIds), customModesOnly);
    if (!self)
        co_return;
    if (!blocking.isEmpty()) {
        // A refusal ends the deletion after the user has read it; nothing is asked or removed.
        auto refusal = dialogs.refuse(blocking);
        co_await refusal;
        co_return;
    }
    auto question = dialogs.confirm();
    const bool confirmed = co_await question;
    // No deletion after the page went: nobody sees it any more.
    if (!confirmed || !self)
        co_return;
    // There is no catch here, so an error from `remove` ends the task before the reload and
    // reaches whoever awaits it.
    co_await remove();
    if (self)
        co_await loadProviders();
}

QCoro::Task<> ProvidersPageState::deleteProvider(Provider provider, Dialogs dialogs)
{
    QStringList modelIds;
    // The model ids come from the last load; a provider not in that list gives an empty list,
    // which no mode can match.
    for (const ProviderWithModels &item : m_providersWithModels) {
        if (item.provider.id == provider.id) {
            for (const ProviderModel &model : item.models)
                modelIds.append(model.id);
        }
    }
    const QString id = provider.id;
    // The provider and then its stored API key are deleted by id.
    std::function<QCoro::Task<>()> remove = [id]() -> QCoro::Task<> {
        co_await ProviderStorage::deleteProvider(id);
        co_await ProviderKeyStorage::deleteApiKey(id);
    };
    // true: only "custom" modes that use one of this provider's models block the deletion.
    auto deleting = deleteUnlessUsed(modelIds, true, std::move(dialogs), std::move(remove));
    co_await deleting;
}

QCoro::Task<> ProvidersPageState::deleteModel(ProviderModel model, Dialogs dialogs)
{
    const QString id = model.id;
    std::function<QCoro::Task<>()> remove = [id] { return ProviderStorage::deleteModel(id); };
    // false: any mode that uses this model blocks the deletion.
    auto deleting = deleteUnlessUsed(QStringList{id}, false, std::move(dialogs), std::move(remove));
    co_await deleting;
}

QCoro::Task<> ProvidersPageState::deleteLocalModel(QString modelKey, std::function<QCoro::Task<bool>()> confirm,
                                                   std::function<void(QString)> failed)
{
    // An unknown key returns without asking.
    if (!findLocalModel(modelKey))
        co_return;
    QPointer self(this);
    auto question = confirm();
    const bool confirmed = co_await question;
    if (!confirmed || !self)
        co_return;
    try {
        // Only a successful delete reloads. A throw skips the reload and passes the error text to
        // `failed`, but only while the state still exists.
        co_await LocalTranscriptionService::deleteModel(modelKey);
        if (self)
            co_await loadProviders();
    } catch (...) {
        if (self)
            failed(t.provider.errorDeletingModel(currentExceptionText(std::current_exception())));
    }
}
