/*
 * Shows the modes as a scrolling list of cards, with a spinner until the first load ends and a
 * hint text when there are no modes. ModesPageState holds the modes and their rules. Each time it
 * reports a change, or the interface language changes, redraw builds a fresh set of cards and
 * hands them to ModeCardList. A card's actions start a drag in the list, open the mode editor on
 * the settings navigator, or ask before deleting; a drop reaches the state's reorderModes through
 * the list's callback. Loading, editing and deleting run as detached coroutines that check the
 * page again after each wait.
 */
#include "app/settings/modes/modes_page.h"

#include "app/i18n/current_translations.h"
#include "app/i18n/language_change.h"
#include "app/settings/modes/mode_card.h"
#include "app/settings/modes/mode_card_list.h"
#include "app/settings/modes/modes_page_state.h"
#include "app/settings/question_dialog.h"
#include "app/settings/pages/page_parts.h"
#include "app/settings/remote_mode_manager.h"
#include "app/settings/settings_navigator.h"
#include "platform/detached.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

ModesPage::ModesPage(const SettingsPageContext &context, ProviderEditorFactory providerEditor, QWidget *parent)
    : QWidget(parent), m_context(context), m_providerEditor(std::move(providerEditor)),
      m_state(new ModesPageState(RemoteModeManager::instance(), this)), m_layers(new QStackedLayout(this)),
      m_body(new QStackedLayout), m_noModes(page_parts::hint(this)),
      m_cards(new ModeCardList([this](int oldIndex, int newIndex) { m_state->reorderModes(oldIndex, newIndex); }))
{
    setObjectName(QStringLiteral("ModesPage"));
    // Layer 0 is the spinner and layer 1 the content built below; redraw chooses between them.
    m_layers->addWidget(page_parts::spinner(this));

    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto *header = new QHBoxLayout;
    auto *headings = new QVBoxLayout;
    QLabel *title = page_parts::title(content);
    setTranslatedText(title, [] { return t.mode.modes(); });
    headings->addWidget(title);
    QLabel *description = page_parts::hint(content);
    setTranslatedText(description, [] { return t.mode.modesDescription(); });
    description->setObjectName(QStringLiteral("modesDescription"));
    headings->addWidget(description);
    // The texts take the width beside the button; a wrapped label would
    // otherwise keep only the narrow width of its size hint.
    header->addLayout(headings, 1);
    header->addSpacing(24);
    auto *create = new QPushButton(content);
    setTranslatedText(create, [] { return t.mode.create(); });
    create->setObjectName(QStringLiteral("createModeButton"));
    create->setCursor(Qt::PointingHandCursor);
    connect(create, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    header->addWidget(create, 0, Qt::AlignTop);
    column->addLayout(header);

    m_noModes->setObjectName(QStringLiteral("noModesText"));
    m_noModes->setAlignment(Qt::AlignCenter);
    // Body page 0 is this hint and page 1 is the scroll area of cards.
    m_body->addWidget(m_noModes);
    auto *scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("modeCardScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_cards);
    // The page's white shows through between the cards.
    m_cards->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    m_body->addWidget(scroll);
    column->addLayout(m_body, 1);
    m_layers->addWidget(content);

    connect(m_state, &ModesPageState::changed, this, &ModesPage::redraw);
    followLanguage(this, [this] { redraw(); });
    // The load runs detached. The redraw right after it shows the spinner, since the state counts
    // as loading until both parts of the load are done.
    platform::startDetached(m_state->loadModes(), QStringLiteral("Error loading modes: "));
    redraw();
}

void ModesPage::redraw()
{
    m_layers->setCurrentIndex(m_state->isLoading() ? 0 : 1);
    m_noModes->setText(t.mode.noModes());
    const QList<Mode> &modes = m_state->modes();
    m_body->setCurrentIndex(modes.isEmpty() ? 0 : 1);
    QList<QWidget *> cards;
    for (int index = 0; index < modes.size(); ++index) {
        // A copy, so the editor lambda keeps this mode even if the list changes before a click.
        const Mode mode = modes[index];
        // The drag gets the card's index in this redraw, which matches the order handed to the
        // list.
        ModeCard::Actions actions{[this, index] { m_cards->startDrag(index); }, [this, mode] { openEditor(mode); },
                                  [this, id = mode.id] { deleteMode(id); }};
        // canDelete is the same for every card: whether at least two modes exist.
        cards.append(new ModeCard(mode.name, m_state->cardLines(mode), m_state->canDelete(), std::move(actions)));
    }
    m_cards->setCards(cards);
}

void ModesPage::openEditor(std::optional<Mode> mode)
{
    SettingsNavigator *navigator = m_context.navigator;
    // Without a navigator there is nowhere to push the editor, so nothing opens.
    if (!navigator)
        return;
    platform::startDetached(
        [](QPointer<ModesPage> self, SettingsNavigator *navigator, QWidget *editor) -> QCoro::Task<> {
            auto closed = navigator->push(editor);
            co_await closed;
            // Reloads only if the page still exists. The new list arrives through the manager's
            // changed signal, which the state passes on to redraw.
            if (self)
                platform::startDetached(RemoteModeManager::instance().loadModes(),
                                        QStringLiteral("Error loading modes: "));
        }(this, navigator, new EditModePage(std::move(mode), navigator, m_providerEditor)),
        QStringLiteral("Error showing the mode editor: "));
}

void ModesPage::deleteMode(const QString &id)
{
    // These words are the same in every interface language.
    auto confirm = [self = QPointer(this)]() -> QCoro::Task<bool> {
        auto answer = ask(self, {QStringLiteral("Delete Mode"), QStringLiteral("Are you sure you want to delete this mode?"),
                                 QStringLiteral("Cancel"), QStringLiteral("Delete"), Question::YesLook::red});
        co_return co_await answer;
    };
    platform::startDetached(
        m_state->deleteMode(id, confirm, [self = QPointer(this)](QString text) {
            if (self)
                page_parts::showNotice(self, text, false);
        }),
        QStringLiteral("Error deleting mode: "));
}
