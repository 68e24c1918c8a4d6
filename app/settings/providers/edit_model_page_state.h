#pragma once

#include "app/settings/providers/model_fields.h"
#include "app/transcription/providers/provider.h"
#include "app/transcription/providers/provider_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <optional>

class ConnectionTestState;
namespace platform {
class Clock;
}

// The model editor's rules: a new model of a provider is stored only after a
// connection test with the provider's stored key has succeeded; an existing
// model opens as tested and is saved without a new test.
class EditModelPageState : public QObject
{
    Q_OBJECT

public:
    // `model` absent: a new model of `provider`.
    EditModelPageState(Provider provider, std::optional<ProviderModel> model, platform::Clock &clock,
                       QObject *parent = nullptr);

    bool isEditMode() const { return m_model.has_value(); }
    const Provider &provider() const { return m_provider; }
    const ModelFields &fields() const { return m_fields; }
    const ModelFields::Errors &errors() const { return m_errors; }
    const ConnectionTestState &test() const { return *m_test; }
    QList<PredefinedModel> predefinedModelsList() const;
    bool hasPredefinedModels() const;

    void setName(const QString &text);
    void setModelId(const QString &text);
    void setPredefinedModel(std::optional<PredefinedModel> model);

    QCoro::Task<> testConnection();
    QCoro::Task<> saveModel();

signals:
    void changed();
    void notice(const QString &text, bool warning);
    void closeRequested();

private:
    bool validate();

    Provider m_provider;
    std::optional<ProviderModel> m_model;
    platform::Clock &m_clock;
    ConnectionTestState *m_test;
    ModelFields m_fields;
    ModelFields::Errors m_errors;
    bool m_isSaving = false;
};
