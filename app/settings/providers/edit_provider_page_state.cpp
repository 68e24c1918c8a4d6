/*
 * Holds the provider editor's values and rules apart from any widget: the field setters store an
 * edit and end in onFieldChanged, validate fills the error messages, and testConnection and
 * saveProvider build a Provider from the form for the test state or for key and provider storage.
 * Changes of the test state are forwarded as changed, so one signal tells the page to redraw. Edit
 * mode, chosen by whether a provider was passed in, fixes the type and skips the first-model
 * checks. The coroutines check a QPointer after each wait because the object may be destroyed
 * meanwhile.
 */
#include "app/settings/providers/edit_provider_page_state.h"

#include "app/i18n/current_translations.h"
#include "app/settings/providers/connection_test_state.h"
#include "app/transcription/providers/provider_key_storage.h"
#include "app/transcription/providers/provider_storage.h"
#include "platform/clock.h"

#include <QPointer>
#include <QUrl>

bool isAcceptedEndpoint(const QString &text)
{
    // StrictMode leaves malformed text invalid instead of correcting it, so isValid below judges
    // the text as typed.
    const QUrl url(text, QUrl::StrictMode);
    // Compared in lower case, so the case of the scheme does not matter.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// The test state is a child of this object and is deleted with it; the stored key is not copied
// here but read later by load.
EditProviderPageState::EditProviderPageState(std::optional<Provider> provider, platform::Clock &clock, QObject *parent)
    : QObject(parent), m_provider(std::move(provider)), m_clock(clock), m_test(new ConnectionTestState(clock, this))
{
    connect(m_test, &ConnectionTestState::changed, this, &EditProviderPageState::changed);
    if (m_provider) {
        m_name = m_provider->name;
        m_type = m_provider->type;
        // A provider without an endpoint shows an empty field.
        m_endpoint = m_provider->endpoint.value_or(QString());
        m_mipOptOut = m_provider->mipOptOut;
    }
}

QCoro::Task<> EditProviderPageState::load()
{
    if (!m_provider)
        co_return;
    // The editor can close while storage answers, so self is checked before any member is touched
    // again.
    QPointer self(this);
    const QString id = m_provider->id;
    const std::optional<QString> key = co_await ProviderKeyStorage::getApiKey(id);
    if (!self)
        co_return;
    // An empty stored key counts as none, so keyInUse never falls back to it.
    if (key && !key->isEmpty()) {
        m_storedKey = *key;
        emit changed();
    }
    // Only the first stored model is kept; testConnection uses it in edit mode.
    const QList<ProviderModel> models = co_await ProviderStorage::getModelsByProviderId(id);
    if (self && !models.isEmpty())
        m_existingModel = models.first();
}

QString EditProviderPageState::storedKeyHint() const
{
    if (!m_storedKey)
        return {};
    // Short keys would give away too much of themselves.
    const QString dots(8, QChar(0x2022));
    // A 20-character key ending in "wxyz" shows eight dots then "wxyz"; a 10-character key shows
    // the dots alone.
    return m_storedKey->size() >= 16 ? dots + m_storedKey->right(4) : dots;
}

QString EditProviderPageState::keyInUse() const
{
    // A typed key wins; an empty field falls back to the stored key, and with neither the result
    // is empty, which validate reports.
    return m_apiKey.isEmpty() && m_storedKey ? *m_storedKey : m_apiKey;
}

QList<PredefinedModel> EditProviderPageState::predefinedModelsList() const
{
    return getPredefinedModels(m_type);
}

bool EditProviderPageState::hasPredefinedModels() const
{
    return ::hasPredefinedModels(m_type);
}

void EditProviderPageState::onFieldChanged()
{
    // Clearing the test state on each edit drops a result that was reached with other values.
    m_test->clear();
}

void EditProviderPageState::setName(const QString &text)
{
    // Cut to 64 characters: a pasted 70-character name keeps its first 64.
    m_name = text.left(maxNameLength);
    onFieldChanged();
}

void EditProviderPageState::setEndpoint(const QString &text)
{
    m_endpoint = text;
    onFieldChanged();
}

void EditProviderPageState::setApiKey(const QString &text)
{
    m_apiKey = text;
    onFieldChanged();
}

void EditProviderPageState::setModelName(const QString &text)
{
    m_firstModel.name = text.left(ModelFields::maxNameLength);
    onFieldChanged();
}

void EditProviderPageState::setModelId(const QString &text)
{
    m_firstModel.modelId = text;
    onFieldChanged();
}

void EditProviderPageState::setMipOptOut(std::optional<bool> optOut)
{
    // No value, as from an undecided check box, counts as not opted out.
    m_mipOptOut = optOut.value_or(false);
    onFieldChanged();
}

void EditProviderPageState::setType(std::optional<ProviderType> type)
{
    // The type is fixed once a provider exists; the first model is reset because its choice
    // belonged to the old type's suggestions.
    if (!type || isEditMode())
        return;
    m_type = *type;
    m_firstModel = {};
    onFieldChanged();
}

void EditProviderPageState::setPredefinedModel(std::optional<PredefinedModel> model)
{
    m_firstModel.choose(std::move(model));
    onFieldChanged();
}

void EditProviderPageState::toggleObscureApiKey()
{
    m_obscureApiKey = !m_obscureApiKey;
    emit changed();
}

bool EditProviderPageState::validate()
{
    // Starting from empty removes messages for fields fixed since the last check.
    m_errors = {};
    if (m_name.isEmpty())
        m_errors.name = t.provider.providerNameRequired();
    // Only the custom type shows and needs an endpoint.
    if (showsEndpoint()) {
        if (m_endpoint.isEmpty())
            m_errors.endpoint = t.provider.endpointRequired();
        else if (!isAcceptedEndpoint(m_endpoint))
            m_errors.endpoint = t.provider.endpointInvalid();
    }
    if (keyInUse().isEmpty())
        m_errors.apiKey = t.provider.apiKeyRequired();
    // Model fields are checked only when creating; with suggestions only the choice is required.
    if (!isEditMode())
        m_errors.model = m_firstModel.validate(hasPredefinedModels());
    // Emitted even when all pass, so old messages disappear from the page.
    emit changed();
    return !m_errors.any();
}

Provider EditProviderPageState::providerFromForm(QString id, const ProviderTimestamp &created,
                                                 const ProviderTimestamp &updated) const
{
    Provider provider;
    provider.id = std::move(id);
    provider.name = m_name;
    provider.category = ProviderCategory::transcription;
    provider.type = m_type;
    if (showsEndpoint())
        provider.endpoint = m_endpoint;
    provider.mipOptOut = m_mipOptOut;
    provider.createdAt = created;
    provider.updatedAt = updated;
    return provider;
}

QCoro::Task<> EditProviderPageState::testConnection()
{
    // validate also puts its messages on screen when it fails.
    if (m_test->isTesting() || !validate())
        co_return;
    const ProviderTimestamp now = ProviderTimestamp::fromDateTime(m_clock.now());
    // A new provider is tested under a temporary id, "test_" followed by the millisecond count.
    const QString id = m_provider ? m_provider->id
                                  : QStringLiteral("test_") + QString::number(m_clock.now().toMSecsSinceEpoch());
    ProviderModel model;
    model.id = QStringLiteral("test_model");
    model.providerId = id;
    // Edit mode tests the first stored model, or "test" and "whisper-1" when none was loaded.
    if (isEditMode()) {
        model.name = m_existingModel ? m_existingModel->name : QStringLiteral("test");
        model.modelId = m_existingModel ? m_existingModel->modelId : QStringLiteral("whisper-1");
    } else {
        model.name = m_firstModel.name;
        model.modelId = m_firstModel.modelId;
    }
    model.createdAt = now;
    QPointer self(this);
    auto testing = m_test->run(keyInUse(), model, providerFromForm(id, now, now));
    const bool succeeded = co_await testing;
    if (self && succeeded)
        emit notice(t.provider.connectionSuccess(), false);
}

QCoro::Task<> EditProviderPageState::saveProvider()
{
    const auto warn = [this](const QString &text) { emit notice(text, true); };
    // Skips while saving or testing or when the form fails; the test state then decides through
    // maySave whether to go on, told whether this is a creation, and reports through notice.
    if (m_isSaving || m_test->isTesting() || !validate() || !m_test->maySave(!isEditMode(), warn))
        co_return;
    // Everything is taken from the form now: the writes below finish even when
    // the editor is closed meanwhile, so no half record is left behind.
    const ProviderTimestamp now = ProviderTimestamp::fromDateTime(m_clock.now());
    // A new provider's id is the millisecond count as text; an existing one keeps its id and
    // creation time.
    const QString id = m_provider ? m_provider->id : QString::number(m_clock.now().toMSecsSinceEpoch());
    const Provider provider = providerFromForm(id, m_provider ? m_provider->createdAt : now, now);
    const QString apiKey = keyInUse();
    const bool creating = !isEditMode();
    ProviderModel firstModel;
    firstModel.providerId = id;
    firstModel.name = m_firstModel.name;
    firstModel.modelId = m_firstModel.modelId;
    firstModel.createdAt = now;
    // The clock reference is held in the coroutine itself so the model id can still be made after
    // the editor is gone.
    platform::Clock &clock = m_clock;
    QPointer self(this);
    // Set before the first wait, so a second save started meanwhile returns at the guard above.
    m_isSaving = true;
    try {
        co_await ProviderKeyStorage::setApiKey(id, apiKey);
        if (creating) {
            co_await ProviderStorage::saveProvider(provider);
            // The model id is the provider id, "_" and a second clock reading, e.g. provider
            // "1000" gives a model "1000_1005".
            firstModel.id = id + QLatin1Char('_') + QString::number(clock.now().toMSecsSinceEpoch());
            co_await ProviderStorage::saveModel(firstModel);
        } else {
            co_await ProviderStorage::updateProvider(provider);
        }
    } catch (...) {
        // A failed write leaves the editor open for another try.
        if (self)
            m_isSaving = false;
        // Rethrown so the caller of the task still sees the failure.
        throw;
    }
    // On success m_isSaving stays set, so no further save starts while the editor closes.
    if (self)
        emit closeRequested(creating ? std::optional<QString>(id) : std::nullopt);
}
