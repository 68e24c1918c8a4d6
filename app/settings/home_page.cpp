#include "app/settings/home_page.h"

#include "app/i18n/current_translations.h"
#include "app/i18n/locale_settings.h"
#include "app/settings/home_page_state.h"
#include "app/settings/remote_config_manager.h"
#include "platform/detached.h"

#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

QWidget *spinner(QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    auto *busy = new QProgressBar(holder);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(120);
    layout->addWidget(busy, 0, Qt::AlignCenter);
    return holder;
}

}

HomePage::HomePage(QWidget *parent)
    : QWidget(parent), m_state(new HomePageState(RemoteConfigManager::instance(), this)),
      m_layers(new QStackedLayout(this)), m_title(new QLabel(this)), m_steps(new QLabel(this))
{
    setObjectName(QStringLiteral("HomePage"));
    m_layers->addWidget(spinner(this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *column = new QWidget(scroll);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 24, 24, 24);
    QFont titleFont = m_title->font();
    titleFont.setPointSize(16);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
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
    scroll->setWidget(column);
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
