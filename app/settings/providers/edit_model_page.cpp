/*
 * Builds the model editor and keeps it in step with an EditModelPageState. Edits and clicks go to
 * the state, and every changed signal redraws the whole form from it. A provider with predefined
 * models gets a suggestion box, and any other provider gets free name and model-id fields. Only
 * one of these two widget sets is created, and redraw branches on whether m_suggestion exists.
 * Testing and saving run as detached coroutines, and closed comes from back, cancel or the state's
 * closeRequested.
 */
#include "app/settings/providers/edit_model_page.h"

#include "app/i18n/current_translations.h"
#include "app/settings/pages/page_parts.h"
#include "app/settings/providers/connection_test_state.h"
#include "app/settings/providers/edit_model_page_state.h"
#include "platform/detached.h"

#include <QApplication>
#include <QComboBox>
#include <QStyle>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace provider_form;

namespace {

// The icon is a computer for a custom provider and a network drive for any other type.
QWidget *providerCard(const Provider &provider)
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = page_parts::card(nullptr, &layout);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(QApplication::style()
                        ->standardIcon(provider.type == ProviderType::custom ? QStyle::SP_ComputerIcon : QStyle::SP_DriveNetIcon)
                        .pixmap(20, 20));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    auto *name = new QLabel(provider.name);
    // Plain text, so markup in a provider name is shown literally.
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(QStringLiteral("font-weight: bold;"));
    texts->addWidget(name);
    auto *type = new QLabel(typeLabel(int(provider.type)));
    type->setStyleSheet(QStringLiteral("color: #757575;"));
    texts->addWidget(type);
    row->addLayout(texts, 1);
    layout->addLayout(row);
    return card;
}

}

EditModelPage::EditModelPage(Provider provider, std::optional<ProviderModel> model, platform::Clock &clock,
                             QWidget *parent)
    : QWidget(parent), m_state(new EditModelPageState(std::move(provider), std::move(model), clock, this))
{
    setObjectName(QStringLiteral("EditModelPage"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 16, 24, 16);
    QPushButton *back = titleBar(page, m_state->isEditMode() ? t.provider.editModel() : t.provider.addModel());
    QVBoxLayout *form = nullptr;
    // scrollColumn sets form, so form can be used from here on.
    page->addWidget(page_parts::scrollColumn(this, &form), 1);
    form->addWidget(providerCard(m_state->provider()));

    if (m_state->hasPredefinedModels()) {
        const FormRow row = buildFormRow(form, t.provider.selectModel());
        m_suggestion = suggestionBox(row.field, m_state->predefinedModelsList(),
                                     [this](std::optional<PredefinedModel> model) {
                                         m_state->setPredefinedModel(std::move(model));
                                     });
        m_suggestionError = errorLabel(row.field);
    } else {
        const ModelRows rows = modelRows(form);
        m_name = rows.name;
        m_nameError = rows.nameError;
        m_modelId = rows.modelId;
        m_modelIdError = rows.modelIdError;
        // textEdited fires only on user edits, not on setText in redraw, so a redraw does not feed
        // back into the state.
        connect(m_name, &QLineEdit::textEdited, m_state, &EditModelPageState::setName);
        connect(m_modelId, &QLineEdit::textEdited, m_state, &EditModelPageState::setModelId);
    }
    m_test = testRow(form);
    form->addStretch();
    QPushButton *cancel = nullptr;
    m_save = buttonRow(page, m_state->isEditMode() ? t.saveChanges() : t.provider.addModel(), &cancel);

    connect(m_test.button, &QPushButton::clicked, this, [this] {
        platform::startDetached(m_state->testConnection(), QStringLiteral("Error testing connection: "));
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        platform::startDetached(m_state->saveModel(), QStringLiteral("Error saving model: "));
    });
    connect(back, &QPushButton::clicked, this, &EditModelPage::closed);
    connect(cancel, &QPushButton::clicked, this, &EditModelPage::closed);
    connect(m_state, &EditModelPageState::closeRequested, this, &EditModelPage::closed);
    connect(m_state, &EditModelPageState::notice, this,
            [this](const QString &text, bool warning) { provider_form::notice(this, text, warning); });
    connect(m_state, &EditModelPageState::changed, this, &EditModelPage::redraw);
    // Shows the state as the constructor left it; an existing model opens prefilled and already
    // tested.
    redraw();
}

void EditModelPage::redraw()
{
    const EditModelPageState &state = *m_state;
    if (m_suggestion) {
        showSuggestion(m_suggestion, state.predefinedModelsList(), state.fields().selected);
        showError(m_suggestionError, state.errors().selected);
    } else {
        setText(m_name, state.fields().name);
        setText(m_modelId, state.fields().modelId);
        showError(m_nameError, state.errors().name);
        showError(m_modelIdError, state.errors().modelId);
    }
    showTest(m_test, state.test());
    // Save is disabled during a test; saveModel refuses one as well.
    m_save->setEnabled(!state.test().isTesting());
}
