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

// The provider editor's rules: a new provider with its first model is stored
// only after a successful connection test of the values on screen; an existing
// provider is saved without one. The key goes to the keyring only.
class EditProviderPageState : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxNameLength = 64;

    struct Errors
    {
        std::optional<QString> name;
        std::optional<QString> endpoint;
        std::optional<QString> apiKey;
        ModelFields::Errors model;

        bool any() const { return name || endpoint || apiKey || model.any(); }
    };

    // `provider` absent: a new provider.
    EditProviderPageState(std::optional<Provider> provider, platform::Clock &clock, QObject *parent = nullptr);

    bool isEditMode() const { return m_provider.has_value(); }
    const std::optional<Provider> &provider() const { return m_provider; }
    // Edit mode: reads the stored key and the first stored model.
    QCoro::Task<> load();

    QString nameText() const { return m_name; }
    QString endpointText() const { return m_endpoint; }
    // The key as typed; in edit mode it starts empty: the stored key is never
    // put back on screen, and an empty field keeps it.
    QString apiKeyText() const { return m_apiKey; }
    // The stored key's last four characters behind dots, for the empty field.
    QString storedKeyHint() const;
    ProviderType selectedType() const { return m_type; }
    bool obscureApiKey() const { return m_obscureApiKey; }
    bool mipOptOut() const { return m_mipOptOut; }
    const ModelFields &firstModel() const { return m_firstModel; }
    const std::optional<ProviderModel> &existingModel() const { return m_existingModel; }
    const Errors &errors() const { return m_errors; }
    const ConnectionTestState &test() const { return *m_test; }
    bool showsEndpoint() const { return m_type == ProviderType::custom; }
    QList<PredefinedModel> predefinedModelsList() const;
    bool hasPredefinedModels() const;

    void setName(const QString &text);
    void setEndpoint(const QString &text);
    void setApiKey(const QString &text);
    void setModelName(const QString &text);
    void setModelId(const QString &text);
    void setMipOptOut(std::optional<bool> optOut);
    void setType(std::optional<ProviderType> type);
    void setPredefinedModel(std::optional<PredefinedModel> model);
    void toggleObscureApiKey();

    QCoro::Task<> testConnection();
    // Closes the editor through closeRequested once everything is stored.
    QCoro::Task<> saveProvider();

signals:
    void changed();
    // A short notice: orange (warning) or green.
    void notice(const QString &text, bool warning);
    // The new provider's id, or none in edit mode.
    void closeRequested(std::optional<QString> createdProviderId);

private:
    bool validate();
    QString keyInUse() const;
    void onFieldChanged();
    Provider providerFromForm(QString id, const ProviderTimestamp &created, const ProviderTimestamp &updated) const;

    std::optional<Provider> m_provider;
    platform::Clock &m_clock;
    ConnectionTestState *m_test;
    QString m_name;
    QString m_endpoint;
    QString m_apiKey;
    std::optional<QString> m_storedKey;
    ProviderType m_type = ProviderType::openai;
    bool m_obscureApiKey = true;
    bool m_mipOptOut = false;
    ModelFields m_firstModel;
    std::optional<ProviderModel> m_existingModel;
    Errors m_errors;
    bool m_isSaving = false;
};

// Custom endpoints: http or https with a host, so no request ever leaves for
// another scheme or a host-less address.
bool isAcceptedEndpoint(const QString &text);
