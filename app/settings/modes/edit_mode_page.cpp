/*
 * Builds the add or edit mode form: a grid of labelled rows for name, transcription engine, local
 * model, provider model, input and output language and instructions, then Cancel and Save. User
 * edits go straight to EditModePageState; each changed signal from the state runs a full redraw
 * that refills the menus, errors, row visibility and Save button from the state alone. The page is
 * handed to the state and supplies its dialogs, notices, downloads and provider creation. Back and
 * Cancel pop the page only when it is on top of the navigator.
 */
#include "app/settings/modes/edit_mode_page.h"

#include "app/dictation/dictation_pipeline.h"
#include "app/i18n/current_translations.h"
#include "app/settings/modes/local_model_field.h"
#include "app/settings/modes/mode_icons.h"
#include "app/settings/question_dialog.h"
#include "app/settings/pages/page_parts.h"
#include "app/settings/remote_mode_manager.h"
#include "app/settings/settings_navigator.h"
#include "app/transcription/local/download_dialog.h"
#include "app/ui/theme.h"
#include "app/ui/widgets/busy_ring.h"
#include "platform/clock.h"
#include "platform/detached.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *errorLabel(QWidget *parent)
{
    // Starts hidden and uses plain text, so a message shows literally and appears only once
    // showError gives it one.
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("fieldError"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: #d32f2f; font-size: 9pt;"));
    label->hide();
    return label;
}

void showError(QLabel *label, const std::optional<QString> &error)
{
    // An absent error empties the text and hides the label, so a hidden label never keeps a stale
    // message.
    label->setText(error.value_or(QString()));
    label->setVisible(error.has_value());
}

// The row's name and an information icon whose tooltip holds the help text.
QWidget *rowLabel(const QString &text, const QString &help, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(6);
    auto *name = new QLabel(text, holder);
    name->setTextFormat(Qt::PlainText);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    layout->addWidget(name);
    auto *info = new QLabel(holder);
    info->setObjectName(QStringLiteral("helpIcon"));
    info->setPixmap(mode_icons::info().pixmap(QSize(16, 16)));
    info->setToolTip(help);
    layout->addWidget(info);
    layout->addStretch();
    // The tooltip is on the whole holder too, so hovering the name shows the help as well as the
    // icon does.
    holder->setToolTip(help);
    // Every row label is at least 170 pixels wide, which keeps the field column from moving as
    // names change language.
    holder->setMinimumWidth(170);
    return holder;
}

// The field and the texts under it, one above the other.
QWidget *fieldColumn(QWidget *parent, const QList<QWidget *> &parts)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (QWidget *part : parts)
        layout->addWidget(part);
    return holder;
}

// A bordered box with a small progress circle, in a field's place while it loads.
QWidget *loadingBox(QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("loadingBox"));
    box->setStyleSheet(QStringLiteral("QFrame#loadingBox { border: 1px solid #bdbdbd; border-radius: 6px; }"));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(new BusyRing(16, 2, ThemeColors::purple, box), 0, Qt::AlignLeft | Qt::AlignVCenter);
    return box;
}

QLabel *infoText(QWidget *parent)
{
    QLabel *label = page_parts::hint(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void fillLanguages(QComboBox *menu, const QList<languages::LanguageEntry> &entries, const QString &selected)
{
    // Signals are blocked while the menu is cleared and refilled; a selected code not among the
    // entries makes findData return -1, leaving the menu with no current choice.
    const QSignalBlocker blocker(menu);
    menu->clear();
    for (const languages::LanguageEntry &entry : entries)
        menu->addItem(entry.name, entry.code);
    menu->setCurrentIndex(menu->findData(selected));
}

}

void EditModePage::Row::setVisible(bool visible) const
{
    // Label and field are hidden together so the grid never shows a name without its field.
    label->setVisible(visible);
    field->setVisible(visible);
}

EditModePage::EditModePage(std::optional<Mode> mode, SettingsNavigator *navigator,
                           ProviderEditorFactory providerEditor, QWidget *parent)
    : QWidget(parent), m_navigator(navigator), m_providerEditor(std::move(providerEditor)),
      m_state(new EditModePageState(std::move(mode), RemoteModeManager::instance(), *this, platform::Clock::system(),
                                    this))
{
    setObjectName(QStringLiteral("EditModePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 12, 12, 8);
    auto *back = new QToolButton(this);
    back->setObjectName(QStringLiteral("backButton"));
    back->setText(QStringLiteral("\u2190"));
    back->setAccessibleName(t.back());
    back->setStyleSheet(QStringLiteral("QToolButton { font-size: 20px; }"));
    back->setCursor(Qt::PointingHandCursor);
    back->setAutoRaise(true);
    back->setFixedSize(32, 32);
    connect(back, &QToolButton::clicked, this, &EditModePage::leave);
    bar->addWidget(back);
    m_title = page_parts::title(this);
    m_title->setText(m_state->title());
    bar->addWidget(m_title, 1);
    layout->addLayout(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *form = new QWidget(scroll);
    form->setAutoFillBackground(false);
    buildForm(form);
    scroll->setWidget(form);
    layout->addWidget(scroll, 1);

    // Connecting before start lets any changed emitted during start reach redraw; the redraw after
    // it draws whatever the state holds at once.
    connect(m_state, &EditModePageState::changed, this, &EditModePage::redraw);
    m_state->start();
    redraw();
}

void EditModePage::buildForm(QWidget *form)
{
    auto *grid = new QGridLayout(form);
    grid->setContentsMargins(24, 8, 24, 24);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(18);
    grid->setColumnStretch(1, 1);
    int row = 0;
    // Labels sit in column 0, aligned to the top; fields in column 1 take all extra width. The
    // returned Row is kept for rows redraw later shows or hides.
    auto addRow = [&](QWidget *label, QWidget *field) {
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(field, row, 1);
        ++row;
        return Row{label, field};
    };

    m_name = new QLineEdit(form);
    m_name->setObjectName(QStringLiteral("modeNameField"));
    m_name->setAccessibleName(t.mode.modeName());
    m_name->setText(m_state->name());
    m_nameCount = infoText(form);
    m_nameCount->setAlignment(Qt::AlignRight);
    m_nameError = errorLabel(form);
    // textEdited fires only for typing, not setText, so writing the state's name back causes no
    // loop. If setName stores something other than what was typed, the field is overwritten with
    // the stored name; a stored name of 5 characters shows "5/" followed by nameLimit.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_state->setName(text);
        if (m_state->name() != text)
            m_name->setText(m_state->name());
        m_nameCount->setText(QStringLiteral("%1/%2").arg(m_state->name().size()).arg(EditModePageState::nameLimit));
    });
    addRow(rowLabel(t.mode.modeName(), t.mode.modeNameToolTip(), form),
           fieldColumn(form, {m_name, m_nameError, m_nameCount}));

    m_engineStack = new QStackedWidget(form);
    // Index 0 is the loading box and index 1 the menu; redrawEngine picks by isLoadingProviders.
    // The fixed height from the menu's size hint keeps the form from shifting when the layers
    // swap.
    m_engineStack->addWidget(loadingBox(m_engineStack));
    m_engine = new QComboBox(m_engineStack);
    m_engine->setObjectName(QStringLiteral("engineField"));
    m_engine->setAccessibleName(t.mode.transcriptionMode());
    m_engineStack->addWidget(m_engine);
    m_engineStack->setFixedHeight(m_engine->sizeHint().height());
    m_engineInfo = infoText(form);
    m_engineError = errorLabel(form);
    connect(m_engine, &QComboBox::activated, this, [this](int index) {
        // The engine change runs without being awaited; whatever it changes later arrives through
        // changed.
        platform::startDetached(m_state->onTranscriptionModeChanged(m_engine->itemData(index).toString()),
                                QStringLiteral("Error changing the engine: "));
        // The field follows the state: the rule and "Add Provider" never stay chosen.
        redraw();
    });
    // Linux has no Apple Silicon: the help says when the local engine is offered here.
    addRow(rowLabel(t.mode.transcriptionMode(), t.mode.transcriptionModeTooltipLinux(), form),
           fieldColumn(form, {m_engineStack, m_engineError, m_engineInfo}));

    m_localStack = new QStackedWidget(form);
    m_localStack->addWidget(loadingBox(m_localStack));
    // Same two layers as the engine field: loading box at 0, model field at 1, chosen by
    // isLoadingModels.
    m_localModel = new LocalModelField(m_localStack);
    m_localModel->setObjectName(QStringLiteral("localModelField"));
    m_localModel->setAccessibleName(t.mode.modelName());
    m_localModel->setPlaceholderText(t.mode.selectModel());
    m_localStack->addWidget(m_localModel);
    m_localStack->setFixedHeight(m_localModel->sizeHint().height());
    m_localError = errorLabel(form);
    m_localHint = infoText(form);
    connect(m_localModel, &LocalModelField::modelChosen, this, [this](const QString &key) {
        platform::startDetached(m_state->onLocalModelChosen(key), QStringLiteral("Error choosing the model: "));
        redraw();
    });
    connect(m_localModel, &LocalModelField::deleteRequested, this, [this](const QString &key) {
        // Unlike a choice, a deletion redraws nothing here; the field refreshes only when the
        // state emits changed.
        platform::startDetached(m_state->deleteModel(key), QStringLiteral("Error deleting the model: "));
    });
    m_localRow = addRow(rowLabel(t.mode.modelName(), t.mode.modelNameTooltip(), form),
                        fieldColumn(form, {m_localStack, m_localError, m_localHint}));

    m_providerModel = new QComboBox(form);
    m_providerModel->setObjectName(QStringLiteral("providerModelField"));
    m_providerModel->setAccessibleName(t.mode.modelName());
    m_providerModel->setPlaceholderText(t.provider.selectModel());
    m_providerError = errorLabel(form);
    QLabel *providerInfo = infoText(form);
    providerInfo->setText(t.provider.customModeInfo());
    connect(m_providerModel, &QComboBox::activated, this,
            [this](int index) { m_state->onProviderModelChosen(m_providerModel->itemData(index).toString()); });
    m_providerRow = addRow(rowLabel(t.mode.modelName(), t.provider.selectModelTooltip(), form),
                           fieldColumn(form, {m_providerModel, m_providerError, providerInfo}));

    m_input = new QComboBox(form);
    m_input->setObjectName(QStringLiteral("inputLanguageField"));
    m_input->setAccessibleName(t.mode.inputLanguage());
    connect(m_input, &QComboBox::activated, this,
            [this](int index) { m_state->onInputLanguageChosen(m_input->itemData(index).toString()); });
    addRow(rowLabel(t.mode.inputLanguage(), t.mode.inputLanguageTooltip(), form), m_input);

    m_output = new QComboBox(form);
    m_output->setObjectName(QStringLiteral("outputLanguageField"));
    m_output->setAccessibleName(t.mode.outputLanguage());
    connect(m_output, &QComboBox::activated, this,
            [this](int index) { m_state->onOutputLanguageChosen(m_output->itemData(index).toString()); });
    m_outputRow = addRow(rowLabel(t.mode.outputLanguage(), t.mode.outputLanguageTooltip(), form), m_output);

    m_instructions = new QPlainTextEdit(form);
    m_instructions->setObjectName(QStringLiteral("instructionsField"));
    m_instructions->setAccessibleName(t.mode.instructions());
    m_instructions->setPlaceholderText(t.mode.instructionsPlaceholder());
    m_instructions->setPlainText(m_state->instructions());
    // Room for four lines of text plus 16 pixels: at 20-pixel line spacing the field is 96 pixels
    // high.
    m_instructions->setFixedHeight(m_instructions->fontMetrics().lineSpacing() * 4 + 16);
    // setPlainText above runs before this connection, so filling in the saved instructions does
    // not reach setInstructions.
    connect(m_instructions, &QPlainTextEdit::textChanged, this,
            [this] { m_state->setInstructions(m_instructions->toPlainText()); });
    m_instructionsRow = addRow(rowLabel(t.mode.instructions(), t.mode.instructionsTooltip(), form), m_instructions);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    auto *cancel = new QPushButton(t.cancel(), form);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &EditModePage::leave);
    buttons->addWidget(cancel);
    m_save = new QPushButton(form);
    m_save->setObjectName(QStringLiteral("saveModeButton"));
    m_save->setDefault(true);
    // The save runs without being awaited; its label and enabled state come from redraw.
    connect(m_save, &QPushButton::clicked, this,
            [this] { platform::startDetached(m_state->saveMode(), QStringLiteral("Error saving mode: ")); });
    buttons->addWidget(m_save);
    // The buttons span both columns, and the stretch on the row after them keeps the form at the
    // top.
    grid->addLayout(buttons, row++, 0, 1, 2);
    grid->setRowStretch(row, 1);
}

void EditModePage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient = backgroundGradientLight();
    // The gradient is stretched over the current height on every paint, so it follows resizing.
    gradient.setStart(0, 0);
    gradient.setFinalStop(0, height());
    painter.fillRect(rect(), gradient);
}

void EditModePage::redraw()
{
    // Refreshed here too, since the state can change the name without the field being typed in.
    m_nameCount->setText(QStringLiteral("%1/%2").arg(m_state->name().size()).arg(EditModePageState::nameLimit));
    redrawEngine();
    redrawModels();
    redrawLanguages();
    redrawErrors();
    // Output language and instructions appear or vanish together, both decided by showsOutputRows.
    m_outputRow.setVisible(m_state->showsOutputRows());
    m_instructionsRow.setVisible(m_state->showsOutputRows());
    m_save->setText(m_state->saveButtonText());
    m_save->setEnabled(m_state->canSave());
}

void EditModePage::redrawEngine()
{
    m_engineStack->setCurrentIndex(m_state->isLoadingProviders() ? 0 : 1);
    // The engine menu is locked while a model downloads, so the engine cannot change under it.
    m_engine->setEnabled(!m_state->isDownloading());
    // The blocker covers clearing, refilling and setting the index, so the rebuild emits no index
    // signals.
    const QSignalBlocker blocker(m_engine);
    m_engine->clear();
    for (const EngineEntry &entry : m_state->engineEntries()) {
        switch (entry.kind) {
        case EngineEntry::Kind::separator:
            // Inserting at count() appends the separator after the entries so far.
            m_engine->insertSeparator(m_engine->count());
            break;
        case EngineEntry::Kind::createProvider:
            // Entries that create a provider get a "+  " prefix and purple text, setting them
            // apart from choices.
            m_engine->addItem(QStringLiteral("+  ") + entry.label, entry.value);
            m_engine->setItemData(m_engine->count() - 1, ThemeColors::purple, Qt::ForegroundRole);
            break;
        case EngineEntry::Kind::choice:
            m_engine->addItem(entry.label, entry.value);
            break;
        }
    }
    // The placeholder shows when the selected mode has no entry and findData leaves the index at
    // -1.
    m_engine->setPlaceholderText(m_state->engineFallbackLabel());
    m_engine->setCurrentIndex(m_engine->findData(m_state->selectedTranscriptionMode()));
    m_engineInfo->setText(m_state->engineInfoText());
    // Orange, heavier text while downloading; grey otherwise.
    m_engineInfo->setStyleSheet(m_state->isDownloading()
                                    ? QStringLiteral("color: #ef6c00; font-weight: 500; font-size: 9pt;")
                                    : QStringLiteral("color: #757575; font-size: 9pt;"));
}

void EditModePage::redrawModels()
{
    // The local model row shows only in local mode and the provider model row only in custom mode.
    m_localRow.setVisible(m_state->isLocalMode());
    m_localStack->setCurrentIndex(m_state->isLoadingModels() ? 0 : 1);
    m_localModel->setEnabled(!m_state->isDownloading());
    QList<LocalModelField::Entry> entries;
    for (const LocalModelInfo &model : availableModels())
        entries.append({model.modelKey, model.name + QStringLiteral(" (") + model.formattedSize() + QLatin1Char(')'),
                        m_state->isModelDownloaded(model.modelKey)});
    m_localModel->setEntries(entries, m_state->selectedLocalModel());
    m_localHint->setText(m_state->localModelHint());

    m_providerRow.setVisible(m_state->isCustomMode());
    const QSignalBlocker blocker(m_providerModel);
    m_providerModel->clear();
    for (const ProviderModel &model : m_state->selectedProviderModels())
        m_providerModel->addItem(model.name, model.id);
    const std::optional<QString> chosen = m_state->selectedProviderModelId();
    // No chosen id, or one missing from the list, gives index -1 and the placeholder.
    m_providerModel->setCurrentIndex(chosen ? m_providerModel->findData(*chosen) : -1);
}

void EditModePage::redrawLanguages()
{
    fillLanguages(m_input, m_state->inputLanguageEntries(), m_state->selectedInputLanguage());
    fillLanguages(m_output, m_state->outputLanguageEntries(), m_state->selectedOutputLanguage());
}

void EditModePage::redrawErrors()
{
    showError(m_nameError, m_state->nameError());
    showError(m_engineError, m_state->engineError());
    // modelError feeds both model rows; it is shown only under the one that is visible for the
    // current mode.
    showError(m_localError, m_state->isLocalMode() ? m_state->modelError() : std::nullopt);
    showError(m_providerError, m_state->isCustomMode() ? m_state->modelError() : std::nullopt);
}

QCoro::Task<bool> EditModePage::confirmDownload(LocalModelInfo model)
{
    // Resolves to the dialog's answer; the title names the model and the message states its size.
    auto answer = ask(this, {t.mode.downloadModelTitle(model.name), t.mode.downloadModelMessage(model.formattedSize()),
                             t.cancel(), t.mode.download()});
    co_return co_await answer;
}

QCoro::Task<bool> EditModePage::downloadWithProgress(LocalModelInfo model)
{
    // The main window's service: the recording window asks before it closes
    // the settings over a download that runs there.
    const QString key = model.modelKey;
    auto dialog = DownloadProgressDialog::show(this, transcription_service::localTranscriptionService(),
                                               std::move(model), key);
    co_return co_await dialog;
}

QCoro::Task<bool> EditModePage::confirmDeleteModel(LocalModelInfo model)
{
    // Same question as a download, with a red confirm button since deletion removes the model.
    auto answer = ask(this, {t.mode.deleteModelTitle(model.name), t.mode.deleteModelMessage(model.formattedSize()),
                             t.cancel(), t.mode.delete_(), Question::YesLook::red});
    co_return co_await answer;
}

QCoro::Task<std::optional<QString>> EditModePage::createProvider()
{
    // Without a navigator or an editor factory, resolves to nullopt without opening anything.
    if (!m_navigator || !m_providerEditor)
        co_return std::nullopt;
    auto closed = m_navigator->push(m_providerEditor());
    // Waits until the pushed editor closes; only a string result is passed on, and any other type
    // gives nullopt.
    const platform::Value result = co_await closed;
    if (result.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return result.toString();
}

void EditModePage::showNotice(QString text, Notice kind)
{
    // Plain notices are dark grey, warnings orange; failures go through the overload taking a
    // flag.
    switch (kind) {
    case Notice::plain:
        page_parts::showNotice(this, text, QStringLiteral("#424242"));
        break;
    case Notice::warning:
        page_parts::showNotice(this, text, QStringLiteral("#ef6c00"));
        break;
    case Notice::failure:
        page_parts::showNotice(this, text, true);
        break;
    }
}

void EditModePage::leave()
{
    // Pops only when this page is on top, so Back or Cancel while another page is pushed above
    // does nothing.
    if (m_navigator && m_navigator->top() == this)
        m_navigator->pop();
}
