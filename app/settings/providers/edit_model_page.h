/*
 * Declares the model editor page, which owns its EditModelPageState as a child and exposes it
 * through state(). It stores widgets for either the suggestion box or the name and model-id
 * fields, and the other set stays null.
 */
#pragma once

#include "app/settings/providers/provider_form.h"
#include "app/transcription/providers/provider.h"
#include "app/transcription/providers/provider_model.h"

#include <QWidget>
#include <optional>

class EditModelPageState;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace platform {
class Clock;
}

// The model editor: a new model of a provider, or one of its models.
class EditModelPage : public QWidget
{
    Q_OBJECT

public:
    EditModelPage(Provider provider, std::optional<ProviderModel> model, platform::Clock &clock,
                  QWidget *parent = nullptr);

    EditModelPageState &state() const { return *m_state; }

signals:
    void closed();

private:
    void redraw();

    EditModelPageState *m_state;
    // Non-null only when the provider has predefined models; redraw uses it to choose which fields
    // to update.
    QComboBox *m_suggestion = nullptr;
    QLabel *m_suggestionError = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_nameError = nullptr;
    QLineEdit *m_modelId = nullptr;
    QLabel *m_modelIdError = nullptr;
    provider_form::TestRow m_test;
    QPushButton *m_save;
};
