#include "app/settings/home_page.h"

#include "app/i18n/current_translations.h"
#include "app/i18n/locale_settings.h"
#include "app/settings/home_page_state.h"
#include "app/settings/pages/page_parts.h"
#include "app/settings/remote_config_manager.h"
#include "platform/detached.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

HomePage::HomePage(QWidget *parent)
    : QWidget(parent), m_state(new HomePageState(RemoteConfigManager::instance(), this)),
      m_layers(new QStackedLayout(this)), m_title(page_parts::title(this)), m_steps(new QLabel(this))
{
    setObjectName(QStringLiteral("HomePage"));
    m_layers->addWidget(page_parts::spinner(this));

    QVBoxLayout *layout = nullptr;
    QScrollArea *scroll = page_parts::scrollColumn(this, &layout);
    QWidget *column = scroll->widget();
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addSpacing(12);
    auto *card = new QFrame(column);
    card->setObjectName(QStringLiteral("usageInstructionsCard"));
    card->setFrameShape(QFrame::StyledPanel);
    auto *cardLayout = new QVBoxLayout(card);
    m_steps->setParent(card);
    m_steps->setWordWrap(true);
    m_steps->setTextFormat(Qt::RichText);
    cardLayout->addWidget(m_steps);
    layout->addWidget(card);
    layout->addStretch();
    m_layers->addWidget(scroll);

    connect(m_state, &HomePageState::changed, this, &HomePage::redraw);
    connect(&LocaleSettings::instance(), &LocaleSettings::localeChanged, this, &HomePage::redraw);
    platform::startDetached(m_state->loadSettings(), QStringLiteral("Error loading settings: "));
    redraw();
}

void HomePage::redraw()
{
    m_layers->setCurrentIndex(m_state->isLoading() ? 0 : 1);
    if (m_state->isLoading())
        return;
    m_title->setText(t.home.title());
    const QString keys = m_state->currentHotkeyPreset().displayName.toHtmlEscaped();
    const QStringList steps{t.home.step1().toHtmlEscaped(),
                            t.home.step2().toHtmlEscaped() + QStringLiteral(" <b>%1</b>").arg(keys),
                            t.home.step3().toHtmlEscaped(),
                            t.home.step4().toHtmlEscaped() + QStringLiteral(" <b>%1</b>").arg(keys),
                            t.home.step5().toHtmlEscaped()};
    m_steps->setText(QStringLiteral("<ol><li>%1</li></ol>").arg(steps.join(QStringLiteral("</li><li>"))));
}
