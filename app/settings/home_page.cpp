/*
 * Shows a spinner until the home page state has loaded, then a scroll column with the title and a
 * usage card for the saved hotkey preset. Changes in the state and in the language both trigger
 * redraw, which rebuilds the card each time.
 */
#include "app/settings/home_page.h"

#include "app/i18n/current_translations.h"
#include "app/i18n/language_change.h"
#include "app/settings/home_page_state.h"
#include "app/settings/pages/hotkey_presets.h"
#include "app/settings/pages/page_parts.h"
#include "app/settings/remote_config_manager.h"
#include "app/ui/widgets/usage_instructions_card.h"
#include "platform/detached.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
// The card's place in the column: after the title and its gap.
constexpr int cardIndex = 2;
}

HomePage::HomePage(QWidget *parent)
    : QWidget(parent), m_state(new HomePageState(RemoteConfigManager::instance(), this)),
      m_layers(new QStackedLayout(this)), m_title(page_parts::title(this))
{
    setObjectName(QStringLiteral("HomePage"));
    // The spinner is layer 0 and the scroll column layer 1, the indices redraw switches between.
    m_layers->addWidget(page_parts::spinner(this));

    QScrollArea *scroll = page_parts::scrollColumn(this, &m_column);
    m_column->setSpacing(0);
    m_title->setParent(scroll->widget());
    m_column->addWidget(m_title);
    m_column->addSpacing(12);
    m_column->addStretch();
    m_layers->addWidget(scroll);

    connect(m_state, &HomePageState::changed, this, &HomePage::redraw);
    followLanguage(this, [this] { redraw(); });
    // The load runs without being awaited; until it emits changed, redraw keeps the spinner
    // showing.
    platform::startDetached(m_state->loadSettings(), QStringLiteral("Error loading settings: "));
    redraw();
}

// The card has no state: a new one follows the language and the preset.
void HomePage::redraw()
{
    m_layers->setCurrentIndex(m_state->isLoading() ? 0 : 1);
    if (m_state->isLoading())
        return;
    m_title->setText(t.home.title());
    // The old card is deleted before the new one takes its index, so the column never holds two;
    // on the first drawn pass m_card is null and delete does nothing.
    delete m_card;
    m_card = new UsageInstructionsCard(hotkey_presets::presetOf(m_state->currentHotkeyPreset()),
                                       m_title->parentWidget());
    m_column->insertWidget(cardIndex, m_card);
}
