#pragma once

#include "app/settings/providers/provider_form.h"
#include "app/transcription/providers/provider.h"

#include <QWidget>
#include <optional>

class EditProviderPageState;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
namespace platform {
class Clock;
}

// The provider editor: a new provider with its first model, or the settings
// of an existing one. Closes through `closed` with the new provider's id.
class EditProviderPage : public QWidget
{
    Q_OBJECT

public:
    explicit EditProviderPage(std::optional<Provider> provider, platform::Clock &clock, QWidget *parent = nullptr);

    EditProviderPageState &state() const { return *m_state; }

signals:
    void closed(std::optional<QString> createdProviderId);

private:
    void redraw();

    EditProviderPageState *m_state;
    QLineEdit *m_name;
    QLabel *m_nameError;
    QComboBox *m_type;
    provider_form::FormRow m_endpointRow;
    QLineEdit *m_endpoint;
    QLabel *m_endpointError;
    QLineEdit *m_apiKey;
    QToolButton *m_eye;
    QLabel *m_apiKeyError;
    provider_form::FormRow m_mipRow;
    QCheckBox *m_mipOptOut;
    QLabel *m_mipWarning;
    provider_form::FormRow m_suggestionRow{};
    QComboBox *m_suggestion = nullptr;
    QLabel *m_suggestionError = nullptr;
    provider_form::ModelRows m_modelRows{};
    provider_form::TestRow m_test;
    QPushButton *m_save;
};
