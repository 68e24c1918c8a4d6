/*
 * Builds the providers settings page as a widget tree that is thrown away and rebuilt from
 * ProvidersPageState whenever the state emits changed or the language changes. The state holds the
 * loading flag, the providers with their models, the downloaded model keys and which cards are
 * open. The page only reads that state and passes clicks back to it as toggles and deletions, or
 * pushes editors onto the settings navigator. The first show starts the load; every closed editor,
 * completed download and confirmed deletion reloads, which shows the spinner and then redraws.
 * Asynchronous work runs detached and checks a QPointer to the page after each wait.
 */
#include "app/settings/providers/providers_page.h"

#include "app/i18n/current_translations.h"
#include "app/i18n/language_change.h"
#include "app/settings/pages/clickable_row.h"
#include "app/settings/pages/page_parts.h"
#include "app/settings/providers/edit_model_page.h"
#include "app/settings/providers/edit_provider_page.h"
#include "app/settings/providers/provider_form.h"
#include "app/settings/providers/providers_page_state.h"
#include "app/settings/question_dialog.h"
#include "app/settings/settings_navigator.h"
#include "app/transcription/local/download_dialog.h"
#include "app/transcription/local/local_models.h"
#include "platform/clock.h"
#include "platform/detached.h"

#include <QApplication>
#include <QFrame>
#include <QStyle>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Plain text, so that a name containing markup characters shows as typed. The style is set only
// when one is given, so an empty style leaves the label unstyled.
QLabel *plainLabel(const QString &text, const QString &style = {})
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

QIcon standardIcon(QStyle::StandardPixmap icon)
{
    return QApplication::style()->standardIcon(icon);
}

QIcon editIcon()
{
    // The theme's "document-edit" icon when the theme has one, and the style's detailed-view icon
    // otherwise.
    return QIcon::fromTheme(QStringLiteral("document-edit"), standardIcon(QStyle::SP_FileDialogDetailedView));
}

// Named by what it does, described by what it does it to.
QToolButton *iconButton(const QString &objectName, const QIcon &icon, const QString &action, const QString &subject)
{
    // The action goes into both the tooltip and the accessible name, and the subject into the
    // accessible description. Each row has its own edit and delete buttons that look alike, and
    // this lets assistive tools tell them apart by the item's name.
    auto *button = new QToolButton;
    button->setObjectName(objectName);
    button->setIcon(icon);
    button->setToolTip(action);
    button->setAccessibleName(action);
    button->setAccessibleDescription(subject);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel *arrow(bool expanded)
{
    return plainLabel(expanded ? QStringLiteral("▲") : QStringLiteral("▼"), QStringLiteral("color: #757575;"));
}

QWidget *sectionHeading(const QString &text)
{
    return plainLabel(text, QStringLiteral("color: #757575; font-weight: bold; margin-top: 8px;"));
}

// The type's mark: a round badge with its initial, a cloud for custom ones.
QWidget *providerIcon(ProviderType type)
{
    // Built once, on the first call. A type missing from the table falls through to the grey cloud
    // glyph.
    static const QHash<ProviderType, QPair<QString, QString>> marks{
        {ProviderType::openai, {QStringLiteral("O"), QStringLiteral("#10a37f")}},
        {ProviderType::mistral, {QStringLiteral("M"), QStringLiteral("#fa520f")}},
        {ProviderType::deepgram, {QStringLiteral("D"), QStringLiteral("#13ef93")}},
    };
    // constFind never inserts, so an unknown type leaves the table unchanged and yields constEnd.
    const auto mark = marks.constFind(type);
    // The badge colour is put into the sheet through %1. A 10px radius on the fixed 20×20 label
    // makes the badge round.
    QLabel *icon = mark == marks.constEnd()
        ? plainLabel(QStringLiteral("☁"), QStringLiteral("font-size: 16px; color: #757575;"))
        : plainLabel(mark->first, QStringLiteral("background: %1; color: white; border-radius: 10px; "
                                                 "font-weight: bold; font-size: 11px;").arg(mark->second));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(20, 20);
    return icon;
}

QFrame *namedCard(const QString &name, QVBoxLayout **layout)
{
    // page_parts::card fills `*layout` with the card's inner column; callers add their rows to
    // that column.
    QFrame *card = page_parts::card(nullptr, layout);
    card->setObjectName(name);
    return card;
}

// A built-in card's top: its mark, its bold title and grey description; more
// lines go into the answered column.
QVBoxLayout *builtInHeader(QBoxLayout *row, QStyle::StandardPixmap mark, const QString &title, const QString &description)
{
    // The returned text column lets a caller add lines under the description, as cloudCard does
    // with the quota.
    auto *icon = new QLabel;
    icon->setPixmap(QApplication::style()->standardIcon(mark).pixmap(20, 20));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->addWidget(plainLabel(title, QStringLiteral("font-weight: bold;")));
    texts->addWidget(plainLabel(description, QStringLiteral("color: #757575;")));
    row->addLayout(texts, 1);
    return texts;
}

// The question of a deletion; only the red Delete button goes on.
QCoro::Task<bool> confirmDeletion(QWidget *asker, QString title, QString text)
{
    // Callers pass the page's QPointer data, which is null once the page is gone; the deletion is
    // then declined without showing a box.
    if (!asker)
        co_return false;
    // ask makes Cancel the default and escape button whenever a no text is given, so Enter or
    // Escape keeps the item.
    auto answer = ask(asker, {.title = title,
                              .text = text,
                              .noText = t.cancel(),
                              .yesText = t.mode.delete_(),
                              .yesLook = Question::YesLook::red,
                              .headed = false,
                              .format = Qt::PlainText});
    co_return co_await answer;
}

QCoro::Task<> refuseDeletion(QWidget *asker, QString title, QString text, QStringList modeNames)
{
    if (!asker)
        co_return;
    // The body is the text, a blank line, one bullet per mode, another blank line and the hint.
    // For modes A and B that gives "text\n\n• A\n• B\n\n" followed by the hint.
    QString body = text + QLatin1Char('\n');
    for (const QString &name : modeNames)
        body += QStringLiteral("\n• ") + name;
    body += QStringLiteral("\n\n") + t.provider.deleteModesFirst();
    // Only OK: the refusal informs.
    auto answer = ask(asker, {.title = title, .text = body, .yesText = t.recording.ok(), .headed = false, .format = Qt::PlainText});
    co_await answer;
}

}

// An empty Architecture makes the state fall back to the device's CPU architecture. The state is a
// child of the page, and the clock stays the system clock until setClock replaces it.
ProvidersPage::ProvidersPage(const SettingsPageContext &context, QWidget *parent)
    : QWidget(parent), m_navigator(context.navigator), m_clock(&platform::Clock::system()),
      m_state(new ProvidersPageState({}, this)), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("ProvidersPage"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The spinner and the scroll area stay in the layout for the page's whole life; only the
    // header, inserted at index 0, is replaced on each redraw.
    m_spinner = page_parts::spinner(this);
    m_layout->addWidget(m_spinner);
    m_scroll = page_parts::scrollArea(this);
    m_layout->addWidget(m_scroll);
    // Every state change rebuilds the whole page; no card is updated in place.
    connect(m_state, &ProvidersPageState::changed, this, &ProvidersPage::redraw);
    // The first redraw runs while the state still reports loading, so only the header and the
    // spinner appear until the load ends.
    followLanguage(this, [this] { redraw(); });
    redraw();
}

void ProvidersPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The load starts on the first show, not on construction. Later reloads come from editors,
    // downloads and deletions, not from showing the page again.
    if (m_loaded)
        return;
    m_loaded = true;
    // Runs the load without waiting for it; the string is the prefix for its error text.
    platform::startDetached(m_state->loadProviders(), QStringLiteral("Error loading providers: "));
}

void ProvidersPage::redraw()
{
    // A reload's spinner hides the list; the place read before it is restored after it.
    if (!m_scroll->isHidden())
        m_scrollValue = m_scroll->verticalScrollBar()->value();
    // Unparented at once so the page holds one of each; deleted later, since a
    // click inside the old widgets may be what led here.
    if (m_header) {
        m_header->setParent(nullptr);
        m_header->deleteLater();
    }
    m_header = header();
    m_layout->insertWidget(0, m_header);
    // The spinner and the list swap visibility on the loading flag. While loading, the method
    // returns here, so the old content stays in the hidden scroll area and the scroll position
    // saved above is kept.
    m_spinner->setVisible(m_state->isLoading());
    m_scroll->setHidden(m_state->isLoading());
    if (m_state->isLoading())
        return;
    QVBoxLayout *column = nullptr;
    // columnContent hands back, through `column`, the layout that receives the cards.
    QWidget *content = page_parts::columnContent(&column);
    column->setContentsMargins(24, 8, 24, 24);
    column->addWidget(sectionHeading(t.provider.builtInProviders()));
    column->addWidget(cloudCard());
    // The local card appears only when the state's last load found that this processor runs local
    // models.
    if (m_state->showsLocalModels())
        column->addWidget(localCard());
    // The custom heading appears only when there is at least one provider, so an empty store shows
    // only the built-in cards.
    if (!m_state->providersWithModels().isEmpty()) {
        column->addWidget(sectionHeading(t.provider.customProviders()));
        for (const ProviderWithModels &item : m_state->providersWithModels())
            column->addWidget(providerCard(item));
    }
    // The stretch keeps a short list at the top instead of spreading it out.
    column->addStretch();
    // takeWidget gives up the old content without deleting the scroll area, which keeps the area
    // itself. The old content is deleted later for the same reason as the header.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    m_scroll->setWidget(content);
    // Restores the position read at the top, or, after a reload, the one saved before the spinner
    // hid the list.
    m_scroll->verticalScrollBar()->setValue(m_scrollValue);
}

QWidget *ProvidersPage::header()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(24, 24, 24, 8);
    auto *texts = new QVBoxLayout;
    QLabel *title = page_parts::title(header);
    title->setText(t.provider.providers());
    texts->addWidget(title);
    QLabel *description = page_parts::hint(header);
    description->setText(t.provider.providersDescription());
    description->setFixedWidth(330);
    texts->addWidget(description);
    row->addLayout(texts);
    row->addStretch();
    auto *add = new QPushButton(QStringLiteral("+ ") + t.provider.createProvider(), header);
    add->setObjectName(QStringLiteral("addProviderButton"));
    add->setStyleSheet(QStringLiteral("QPushButton { background: #512da8; color: white; padding: 6px 14px; "
                                      "border-radius: 6px; }"));
    // Called without a provider, which opens the editor for a new one.
    connect(add, &QPushButton::clicked, this, [this] { navigateToEditProvider(); });
    row->addWidget(add, 0, Qt::AlignTop);
    return header;
}

QWidget *ProvidersPage::cloudCard()
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = namedCard(QStringLiteral("cloudCard"), &layout);
    auto *row = new QHBoxLayout;
    QVBoxLayout *texts =
        builtInHeader(row, QStyle::SP_DriveNetIcon, t.provider.builtInCloud(), t.provider.builtInCloudDescription());
    bool italic = false;
    // Reads cached account figures, with no await. A signed-in account without a monthly figure
    // gets no third line.
    if (const std::optional<QString> quota = ProvidersPageState::cloudQuotaLine(&italic)) {
        QLabel *line = plainLabel(*quota, italic ? QStringLiteral("font-style: italic; color: #757575;") : QString());
        line->setObjectName(QStringLiteral("cloudQuota"));
        texts->addWidget(line);
    }
    layout->addLayout(row);
    return card;
}

QWidget *ProvidersPage::localCard()
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = namedCard(QStringLiteral("localModelsCard"), &layout);
    // A clickable header: a click anywhere on it opens or closes the list of local models.
    auto *header = new ClickableRow;
    header->setObjectName(QStringLiteral("localModelsHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    builtInHeader(row, QStyle::SP_ComputerIcon, t.provider.builtInLocal(), t.provider.builtInLocalDescription());
    row->addWidget(arrow(m_state->localModelsExpanded()));
    // The click goes straight to the state. Its changed signal rebuilds this card with the other
    // arrow and with the model rows shown or removed.
    connect(header, &ClickableRow::clicked, m_state, &ProvidersPageState::toggleLocalModels);
    layout->addWidget(header);
    // A closed card has only its header.
    if (!m_state->localModelsExpanded())
        return card;
    // Lists every known model. A key missing from the state's map of downloaded models counts as
    // not downloaded.
    for (const LocalModelInfo &model : availableModels()) {
        const bool present = m_state->isDownloaded(model.modelKey);
        auto *line = new QHBoxLayout;
        line->addWidget(plainLabel(present ? QStringLiteral("●") : QStringLiteral("○"),
                                   present ? QStringLiteral("color: #2e7d32; font-size: 16px;")
                                           : QStringLiteral("color: #9e9e9e; font-size: 16px;")));
        auto *names = new QVBoxLayout;
        names->addWidget(plainLabel(model.name));
        QString size = model.formattedSize();
        if (model.englishOnly)
            size += QStringLiteral(" • English only");
        names->addWidget(plainLabel(size, QStringLiteral("color: #757575; font-size: 11px;")));
        line->addLayout(names, 1);
        // Copied, so that the lambda below does not refer to the loop's model.
        const QString key = model.modelKey;
        // The button and the captured `present` are fixed when the card is built. Since any change
        // rebuilds the card, they always match the mark shown on the row.
        QToolButton *action = present
            ? iconButton(QStringLiteral("deleteLocalModel_") + key, standardIcon(QStyle::SP_TrashIcon),
                         t.provider.deleteDownloadedModel(), model.name)
            : iconButton(QStringLiteral("downloadLocalModel_") + key, standardIcon(QStyle::SP_ArrowDown),
                         t.provider.downloadModel(), model.name);
        // Captures the key and the flag by value; each click goes to deleteLocalModel or
        // downloadLocalModel.
        connect(action, &QToolButton::clicked, this, [this, key, present] {
            if (present)
                deleteLocalModel(key);
            else
                downloadLocalModel(key);
        });
        line->addWidget(action);
        layout->addLayout(line);
    }
    return card;
}

QWidget *ProvidersPage::providerCard(const ProviderWithModels &item)
{
    const Provider &provider = item.provider;
    QVBoxLayout *layout = nullptr;
    // The provider id in the object name gives each custom card its own name.
    QFrame *card = namedCard(QStringLiteral("providerCard_") + provider.id, &layout);
    auto *header = new ClickableRow;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(providerIcon(provider.type), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->addWidget(plainLabel(provider.name, QStringLiteral("font-weight: bold;")));
    // typeLabel takes the type as an int; " API" is appended to the label as is.
    texts->addWidget(plainLabel(provider_form::typeLabel(int(provider.type)) + QStringLiteral(" API"),
                                QStringLiteral("color: #757575;")));
    row->addLayout(texts, 1);
    QToolButton *edit = iconButton(QStringLiteral("editProvider"), editIcon(), t.provider.editProvider(), provider.name);
    // The provider is captured by copy, so the lambda stays valid after a rebuild deletes this
    // card.
    connect(edit, &QToolButton::clicked, this, [this, provider] { navigateToEditProvider(provider); });
    row->addWidget(edit);
    QToolButton *remove = iconButton(QStringLiteral("deleteProvider"), standardIcon(QStyle::SP_TrashIcon), t.provider.deleteProvider(),
                                     provider.name);
    connect(remove, &QToolButton::clicked, this, [this, provider] { deleteProvider(provider); });
    row->addWidget(remove);
    // Open cards are kept by provider id in the state, so they stay open across rebuilds and
    // reloads. An id never toggled reads as closed.
    const bool expanded = m_state->isProviderExpanded(provider.id);
    row->addWidget(arrow(expanded));
    const QString id = provider.id;
    // The state is the connection's context, so the toggle reaches the state directly, and the
    // redraw follows from its changed signal.
    connect(header, &ClickableRow::clicked, m_state, [this, id] { m_state->toggleProvider(id); });
    layout->addWidget(header);
    if (!expanded)
        return card;
    // Computed once for the whole card. A provider with one model gets false (1 < 2), so the
    // delete button of its only model is disabled.
    const bool deletable = m_state->canDeleteModelOf(provider.id);
    // Model rows follow the header in the order of the loaded list, with the add row last.
    for (const ProviderModel &model : item.models)
        layout->addWidget(modelRow(provider, model, deletable));
    auto *add = new ClickableRow;
    add->setObjectName(QStringLiteral("addModelRow"));
    auto *addLine = new QHBoxLayout(add);
    addLine->setContentsMargins(24, 4, 0, 4);
    addLine->addWidget(plainLabel(QStringLiteral("+  ") + t.provider.addModel(), QStringLiteral("color: #512da8;")));
    // The add row opens an empty model editor for this provider.
    connect(add, &ClickableRow::clicked, this, [this, provider] { navigateToAddModel(provider); });
    layout->addWidget(add);
    return card;
}

QWidget *ProvidersPage::modelRow(const Provider &provider, const ProviderModel &model, bool deletable)
{
    // Clicking the row and clicking its edit button open the same editor.
    auto *row = new ClickableRow;
    row->setObjectName(QStringLiteral("modelRow_") + model.id);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(24, 4, 0, 4);
    auto *texts = new QVBoxLayout;
    texts->addWidget(plainLabel(model.name));
    texts->addWidget(plainLabel(t.provider.modelId() + QStringLiteral(": ") + model.modelId,
                                QStringLiteral("color: #757575; font-size: 11px;")));
    line->addLayout(texts, 1);
    QToolButton *edit = iconButton(QStringLiteral("editModel"), editIcon(), t.provider.editModel(), model.name);
    QToolButton *remove = iconButton(QStringLiteral("deleteModel"), standardIcon(QStyle::SP_TrashIcon), t.provider.deleteModel(),
                                     model.name);
    // Disabled rather than hidden when the row shows the provider's last model.
    remove->setEnabled(deletable);
    line->addWidget(edit);
    line->addWidget(remove);
    connect(row, &ClickableRow::clicked, this, [this, provider, model] { navigateToEditModel(provider, model); });
    connect(edit, &QToolButton::clicked, this, [this, provider, model] { navigateToEditModel(provider, model); });
    // Only the model is needed: the state finds the modes that use it by its id.
    connect(remove, &QToolButton::clicked, this, [this, model] { deleteModel(model); });
    return row;
}

QCoro::Task<> ProvidersPage::pushAndReload(QWidget *page)
{
    // The navigator's push is awaited until the pushed page closes. The page may be destroyed
    // meanwhile, and the reload is then skipped.
    QPointer self(this);
    co_await m_navigator->push(page);
    if (self)
        co_await m_state->loadProviders();
}

void ProvidersPage::navigateToEditProvider(std::optional<Provider> provider)
{
    // A nullopt provider opens the editor for a new provider.
    auto *editor = new EditProviderPage(std::move(provider), *m_clock);
    SettingsNavigator *navigator = m_navigator;
    // The navigator is the context and is captured by value, so the pop still happens if this page
    // has gone. The closed id, if any, is passed to pop as a value; a close without an id pops
    // with an empty value.
    connect(editor, &EditProviderPage::closed, navigator, [navigator](std::optional<QString> id) {
        navigator->pop(id ? platform::Value(*id) : platform::Value());
    });
    platform::startDetached(pushAndReload(editor), QStringLiteral("Error loading providers: "));
}

void ProvidersPage::navigateToAddModel(Provider provider)
{
    auto *editor = new EditModelPage(std::move(provider), std::nullopt, *m_clock);
    // Unlike the provider editor, the model editor's close pops with no value.
    connect(editor, &EditModelPage::closed, m_navigator, [navigator = m_navigator] { navigator->pop(); });
    platform::startDetached(pushAndReload(editor), QStringLiteral("Error loading providers: "));
}

void ProvidersPage::navigateToEditModel(Provider provider, ProviderModel model)
{
    auto *editor = new EditModelPage(std::move(provider), std::move(model), *m_clock);
    connect(editor, &EditModelPage::closed, m_navigator, [navigator = m_navigator] { navigator->pop(); });
    platform::startDetached(pushAndReload(editor), QStringLiteral("Error loading providers: "));
}

void ProvidersPage::downloadLocalModel(const QString &modelKey)
{
    // A key that matches no known model does nothing.
    const std::optional<LocalModelInfo> model = findLocalModel(modelKey);
    if (!model)
        return;
    QPointer self(this);
    // Everything is passed as a parameter rather than captured. A coroutine lambda's captures live
    // in the closure object, which dies when this statement ends, while parameters are copied into
    // the coroutine frame.
    auto run = [](QPointer<ProvidersPage> self, LocalModelInfo model, QString key) -> QCoro::Task<> {
        auto dialog = DownloadProgressDialog::show(self, self->m_state->localService(), model, key, *self->m_clock);
        const bool completed = co_await dialog;
        // Only a completed download reloads, and only while the page still exists; a download that
        // did not complete leaves the list as it is.
        if (completed && self)
            co_await self->m_state->loadProviders();
    };
    platform::startDetached(run(self, *model, modelKey), QStringLiteral("Error downloading model: "));
}

void ProvidersPage::deleteLocalModel(const QString &modelKey)
{
    QPointer self(this);
    // The state asks, deletes and reloads. The dialog's asker is read when the question comes, so
    // a page that has gone gets a null asker and the deletion is declined. A failure notice is
    // shown only while the page exists.
    platform::startDetached(
        m_state->deleteLocalModel(
            modelKey,
            [self] { return confirmDeletion(self.data(), t.provider.deleteModel(), t.provider.confirmDeleteDownloadedModel()); },
            [self](const QString &text) {
                if (self)
                    page_parts::showNotice(self, text, true);
            }),
        QStringLiteral("Error deleting model: "));
}

ProvidersPageState::Dialogs ProvidersPage::deletionDialogs(QString refusedTitle, QString refusedText,
                                                        QString confirmTitle, QString confirmText)
{
    // The texts are captured by copy. self.data() is read when a dialog is wanted, so a dialog
    // requested after the page went finds a null asker and shows nothing.
    QPointer self(this);
    return {[=](QStringList names) { return refuseDeletion(self.data(), refusedTitle, refusedText, std::move(names)); },
            [=] { return confirmDeletion(self.data(), confirmTitle, confirmText); }};
}

void ProvidersPage::deleteProvider(const Provider &provider)
{
    // For a provider, the state lets only "custom" modes block the deletion.
    platform::startDetached(m_state->deleteProvider(provider, deletionDialogs(t.provider.cannotDeleteProviderInUse(),
                                                                             t.provider.providerUsedByModes(),
                                                                             t.provider.deleteProvider(),
                                                                             t.provider.confirmDeleteProvider())),
                            QStringLiteral("Error deleting provider: "));
}

void ProvidersPage::deleteModel(const ProviderModel &model)
{
    // For a model, the state lets any mode that uses it block the deletion.
    platform::startDetached(m_state->deleteModel(model, deletionDialogs(t.provider.cannotDeleteModelInUse(),
                                                                       t.provider.modelUsedByModes(),
                                                                       t.provider.deleteModel(),
                                                                       t.provider.confirmDeleteModel())),
                            QStringLiteral("Error deleting model: "));
}
