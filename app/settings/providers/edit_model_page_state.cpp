/*
 * Holds the model editor's fields, errors and connection test and turns them into storage calls.
 * Each setter clears the test, so an edit made after a successful test needs a new test before a
 * new model may be saved. The test's changed signal is forwarded as this object's changed.
 * testConnection reads the provider's stored key and tests with a throwaway model. saveModel
 * validates, checks the test, then saves or updates and asks to close.
 */
#include "app/settings/providers/edit_model_page_state.h"

#include "app/i18n/current_translations.h"
#include "app/settings/providers/connection_test_state.h"
#include "app/transcription/providers/provider_key_storage.h"
#include "app/transcription/providers/provider_storage.h"
#include "platform/clock.h"
#include "platform/exception.h"

#include <QPointer>

EditModelPageState::EditModelPageState(Provider provider, std::optional<ProviderModel> model, platform::Clock &clock,
                                       QObject *parent)
    : QObject(parent), m_provider(std::move(provider)), m_model(std::move(model)), m_clock(clock),
      m_test(new ConnectionTestState(clock, this))
{
    connect(m_test, &ConnectionTestState::changed, this, &EditModelPageState::changed);
    if (m_model) {
        m_fields.name = m_model->name;
        m_fields.modelId = m_model->modelId;
        const QList<PredefinedModel> suggestions = predefinedModelsList();
        // A model id not in the suggestion list gives -1, which leaves no suggestion selected.
        const int index = suggestionIndex(suggestions, m_model->modelId);
        if (index >= 0)
            m_fields.selected = suggestions[index];
        m_test->markSucceeded();
    }
}

QList<PredefinedModel> EditModelPageState::predefinedModelsList() const
{
    return getPredefinedModels(m_provider.type);
}

bool EditModelPageState::hasPredefinedModels() const
{
    return ::hasPredefinedModels(m_provider.type);
}

void EditModelPageState::setName(const QString &text)
{
    m_fields.name = text.left(ModelFields::maxNameLength);
    // No changed is emitted here: clear emits the test's changed, which the constructor forwards,
    // so the page still redraws.
    m_test->clear();
}

void EditModelPageState::setModelId(const QString &text)
{
    m_fields.modelId = text;
    m_test->clear();
}

void EditModelPageState::setPredefinedModel(std::optional<PredefinedModel> model)
{
    m_fields.choose(std::move(model));
    m_test->clear();
}

bool EditModelPageState::validate()
{
    // Emits changed even when the errors are the same, so the page always shows the latest
    // validation.
    m_errors = m_fields.validate(hasPredefinedModels());
    emit changed();
    return !m_errors.any();
}

QCoro::Task<> EditModelPageState::testConnection()
{
    // Ignored while a test runs or while the fields are invalid; invalid fields show their errors
    // through validate.
    if (m_test->isTesting() || !validate())
        co_return;
    QPointer self(this);
    // The test is a child of this object, so it is used only after self has been checked.
    ConnectionTestState *test = m_test;
    test->clear();
    const QString providerId = m_provider.id;
    std::optional<QString> key;
    try {
        key = co_await ProviderKeyStorage::getApiKey(providerId);
    } catch (...) {
        if (self)
            test->fail(currentExceptionText(std::current_exception()));
        co_return;
    }
    if (!self)
        co_return;
    if (!key || key->isEmpty()) {
        test->fail(t.provider.apiKeyMissing());
        co_return;
    }
    ProviderModel model;
    // A temporary model used only for the test; this method never stores it.
    model.id = QStringLiteral("test_model");
    model.providerId = providerId;
    model.name = m_fields.name;
    model.modelId = m_fields.modelId;
    model.createdAt = ProviderTimestamp::fromDateTime(m_clock.now());
    // run also answers false when the test object was destroyed while waiting.
    const bool succeeded = co_await test->run(*key, model, m_provider);
    if (self && succeeded)
        emit notice(t.provider.connectionSuccess(), false);
}

QCoro::Task<> EditModelPageState::saveModel()
{
    const auto warn = [this](const QString &text) { emit notice(text, true); };
    // m_isSaving blocks a second save while one is in flight. warn shows each refusal as a warning
    // notice.
    if (m_isSaving || m_test->isTesting() || !validate() || !m_test->maySave(!isEditMode(), warn))
        co_return;
    const ProviderTimestamp now = ProviderTimestamp::fromDateTime(m_clock.now());
    ProviderModel model;
    model.id = m_model ? m_model->id
                       : m_provider.id + QLatin1Char('_') + QString::number(m_clock.now().toMSecsSinceEpoch());
    model.providerId = m_provider.id;
    model.name = m_fields.name;
    model.modelId = m_fields.modelId;
    model.createdAt = m_model ? m_model->createdAt : now;
    const bool creating = !isEditMode();
    QPointer self(this);
    m_isSaving = true;
    try {
        if (creating)
            co_await ProviderStorage::saveModel(model);
        else
            co_await ProviderStorage::updateModel(model);
    } catch (...) {
        // Resetting the flag allows another try; the exception is rethrown to the detached task's
        // handler.
        if (self)
            m_isSaving = false;
        throw;
    }
    // m_isSaving stays true on success, since the page is asked to close.
    if (self)
        emit closeRequested();
}
