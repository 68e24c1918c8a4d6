/*
 * Builds the provider editor and mirrors EditProviderPageState into it. Edits and clicks call the
 * state, and every changed signal redraws all the widgets from it. Create mode also builds the
 * first model's suggestion box and its name and model-id rows, and redraw shows one or the other
 * depending on whether the chosen type has predefined models. The endpoint and opt-out rows are
 * always built and shown only when the state allows. Loading, testing and saving run as detached
 * coroutines, and back or cancel close with no result.
 */
#include "app/settings/providers/edit_provider_page.h"

#include "app/i18n/current_translations.h"
#include "app/settings/pages/page_parts.h"
#include "app/settings/providers/connection_test_state.h"
#include "app/settings/providers/edit_provider_page_state.h"
#include "platform/detached.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace provider_form;

EditProviderPage::EditProviderPage(std::optional<Provider> provider, platform::Clock &clock, QWidget *parent)
    : QWidget(parent), m_state(new EditProviderPageState(std::move(provider), clock, this))
{
    setObjectName(QStringLiteral("EditProviderPage"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 16, 24, 16);
    QPushButton *back = titleBar(page, m_state->isEditMode() ? t.provider.editProvider() : t.provider.createProvider());
    QVBoxLayout *form = nullptr;
    page->addWidget(page_parts::scrollColumn(this, &form), 1);

    sectionHeading(form, t.provider.providerSection());
    FormRow row = buildFormRow(form, t.provider.providerName(), t.provider.providerNameTooltip());
    m_name = textField(row.field, t.provider.providerNameHint(), EditProviderPageState::maxNameLength);
    m_name->setObjectName(QStringLiteral("providerName"));
    m_name->setAccessibleName(t.provider.providerName());
    m_nameError = errorLabel(row.field);

    row = buildFormRow(form, t.provider.providerType(), t.provider.providerTypeTooltip());
    // Each item carries its type as an int; redraw selects an item by that data, not by its
    // position.
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("providerType"));
    m_type->setAccessibleName(t.provider.providerType());
    for (ProviderType type : {ProviderType::openai, ProviderType::mistral, ProviderType::deepgram, ProviderType::custom})
        m_type->addItem(typeLabel(int(type)), int(type));
    // The type is fixed once a provider exists.
    m_type->setEnabled(!m_state->isEditMode());
    row.field->addWidget(m_type);

    m_endpointRow = buildFormRow(form, t.provider.endpoint(), t.provider.endpointTooltip());
    m_endpoint = textField(m_endpointRow.field, t.provider.endpointHint());
    m_endpoint->setObjectName(QStringLiteral("endpoint"));
    m_endpoint->setAccessibleName(t.provider.endpoint());
    m_endpointError = errorLabel(m_endpointRow.field);

    row = buildFormRow(form, t.provider.apiKey(), t.provider.apiKeyTooltip());
    // No placeholder here; redraw sets it from the stored key hint.
    m_apiKey = textField(row.field, {});
    m_apiKey->setObjectName(QStringLiteral("apiKey"));
    m_apiKey->setAccessibleName(t.provider.apiKey());
    // The eye button is a child of the line edit, so it is drawn inside it; the 28-pixel right
    // text margin keeps typed text out from under it.
    m_eye = new QToolButton(m_apiKey);
    m_eye->setObjectName(QStringLiteral("showApiKey"));
    m_eye->setCursor(Qt::PointingHandCursor);
    m_eye->setAutoRaise(true);
    m_apiKey->setTextMargins(0, 0, 28, 0);
    m_apiKeyError = errorLabel(row.field);

    m_mipRow = buildFormRow(form, t.provider.mipOptOut(), t.provider.mipOptOutTooltip());
    m_mipOptOut = new QCheckBox(t.provider.mipOptOutLabel());
    m_mipOptOut->setObjectName(QStringLiteral("mipOptOut"));
    m_mipRow.field->addWidget(m_mipOptOut);
    m_mipWarning = new QLabel(t.provider.mipOptOutWarning());
    m_mipWarning->setWordWrap(true);
    m_mipWarning->setStyleSheet(QStringLiteral("color: #ef6c00;"));
    m_mipRow.field->addWidget(m_mipWarning);
    // The link exists only when a documentation address is known. The address and the label are
    // HTML-escaped before they go into the anchor.
    if (const std::optional<QString> address = getProviderDocUrl(ProviderType::deepgram, QStringLiteral("mip"))) {
        auto *link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(address->toHtmlEscaped(),
                                                                            t.provider.learnMore().toHtmlEscaped()));
        link->setObjectName(QStringLiteral("learnMore"));
        link->setTextFormat(Qt::RichText);
        link->setTextInteractionFlags(Qt::TextBrowserInteraction);
        connect(link, &QLabel::linkActivated, this, [](const QString &url) {
            const QUrl address(url);
            // Only http and https links are opened; any other scheme is ignored.
            if (address.scheme() == QLatin1String("https") || address.scheme() == QLatin1String("http"))
                QDesktopServices::openUrl(address);
        });
        m_mipRow.field->addWidget(link);
    }

    if (!m_state->isEditMode()) {
        sectionHeading(form, t.provider.firstModel());
        // Created without a parent; addWidget gives it one.
        QLabel *required = page_parts::hint(nullptr);
        required->setText(t.provider.firstModelRequired());
        form->addWidget(required);
        m_suggestionRow = buildFormRow(form, t.provider.selectModel());
        m_suggestion = suggestionBox(m_suggestionRow.field, m_state->predefinedModelsList(),
                                     [this](std::optional<PredefinedModel> model) {
                                         m_state->setPredefinedModel(std::move(model));
                                     });
        m_suggestionError = errorLabel(m_suggestionRow.field);
        // These rows exist only in create mode, and m_suggestion stays null in edit mode, so
        // redraw skips them there.
        m_modelRows = modelRows(form);
        connect(m_modelRows.name, &QLineEdit::textEdited, m_state, &EditProviderPageState::setModelName);
        connect(m_modelRows.modelId, &QLineEdit::textEdited, m_state, &EditProviderPageState::setModelId);
    }
    m_test = testRow(form);
    form->addStretch();
    QPushButton *cancel = nullptr;
    m_save = buttonRow(page, m_state->isEditMode() ? t.saveChanges() : t.provider.createProvider(), &cancel);

    connect(m_name, &QLineEdit::textEdited, m_state, &EditProviderPageState::setName);
    connect(m_endpoint, &QLineEdit::textEdited, m_state, &EditProviderPageState::setEndpoint);
    connect(m_apiKey, &QLineEdit::textEdited, m_state, &EditProviderPageState::setApiKey);
    connect(m_eye, &QToolButton::clicked, m_state, &EditProviderPageState::toggleObscureApiKey);
    // toggled also fires on setChecked, which redraw blocks with a QSignalBlocker.
    connect(m_mipOptOut, &QCheckBox::toggled, m_state, [this](bool on) { m_state->setMipOptOut(on); });
    connect(m_type, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1, meaning no selection, becomes no type.
        m_state->setType(index >= 0 ? std::optional(ProviderType(m_type->itemData(index).toInt())) : std::nullopt);
    });
    connect(m_test.button, &QPushButton::clicked, this, [this] {
        platform::startDetached(m_state->testConnection(), QStringLiteral("Error testing connection: "));
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        platform::startDetached(m_state->saveProvider(), QStringLiteral("Error saving provider: "));
    });
    connect(back, &QPushButton::clicked, this, [this] { emit closed(std::nullopt); });
    connect(cancel, &QPushButton::clicked, this, [this] { emit closed(std::nullopt); });
    connect(m_state, &EditProviderPageState::closeRequested, this, &EditProviderPage::closed);
    connect(m_state, &EditProviderPageState::notice, this,
            [this](const QString &text, bool warning) { provider_form::notice(this, text, warning); });
    connect(m_state, &EditProviderPageState::changed, this, &EditProviderPage::redraw);
    platform::startDetached(m_state->load(), QStringLiteral("Error loading provider: "));
    redraw();
}

void EditProviderPage::redraw()
{
    const EditProviderPageState &state = *m_state;
    const EditProviderPageState::Errors &errors = state.errors();
    setText(m_name, state.nameText());
    showError(m_nameError, errors.name);
    {
        // Blocked so that selecting the state's type does not fire currentIndexChanged back into
        // setType.
        const QSignalBlocker blocker(m_type);
        // findData gives -1 for a type not in the list, which clears the selection.
        m_type->setCurrentIndex(m_type->findData(int(state.selectedType())));
    }
    m_endpointRow.row->setVisible(state.showsEndpoint());
    setText(m_endpoint, state.endpointText());
    showError(m_endpointError, errors.endpoint);
    setText(m_apiKey, state.apiKeyText());
    m_apiKey->setPlaceholderText(state.storedKeyHint());
    m_apiKey->setEchoMode(state.obscureApiKey() ? QLineEdit::Password : QLineEdit::Normal);
    // The theme icon is set along with a text glyph, so the button still shows something when the
    // theme has no icon.
    m_eye->setIcon(QIcon::fromTheme(state.obscureApiKey() ? QStringLiteral("view-hidden") : QStringLiteral("view-visible")));
    m_eye->setText(state.obscureApiKey() ? QStringLiteral("◡") : QStringLiteral("◉"));
    m_eye->setAccessibleName(state.obscureApiKey() ? t.provider.showApiKey() : t.provider.hideApiKey());
    m_eye->setGeometry(500 - 30, 0, 28, m_apiKey->sizeHint().height());
    showError(m_apiKeyError, errors.apiKey);
    // The opt-out row appears only for Deepgram; its warning shows only while opted out.
    m_mipRow.row->setVisible(state.selectedType() == ProviderType::deepgram);
    {
        const QSignalBlocker blocker(m_mipOptOut);
        m_mipOptOut->setChecked(state.mipOptOut());
    }
    m_mipWarning->setVisible(state.mipOptOut());
    // Non-null only in create mode.
    if (m_suggestion) {
        const bool suggested = state.hasPredefinedModels();
        m_suggestionRow.row->setVisible(suggested);
        showSuggestion(m_suggestion, state.predefinedModelsList(), state.firstModel().selected);
        showError(m_suggestionError, errors.model.selected);
        // The free name and model-id rows show only when the type has no suggestions, never
        // together with the suggestion row.
        m_modelRows.nameRow.row->setVisible(!suggested);
        m_modelRows.modelIdRow.row->setVisible(!suggested);
        setText(m_modelRows.name, state.firstModel().name);
        setText(m_modelRows.modelId, state.firstModel().modelId);
        showError(m_modelRows.nameError, errors.model.name);
        showError(m_modelRows.modelIdError, errors.model.modelId);
    }
    showTest(m_test, state.test());
    // Save is disabled while a test runs.
    m_save->setEnabled(!state.test().isTesting());
}
