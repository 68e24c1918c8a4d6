/*
 * Assembles the settings window. A title bar sits over a stacked widget whose index 0 is the rail
 * beside a white content panel; its higher indexes hold the sub-pages that SettingsNavigator
 * pushes. SettingsFrameState owns the selected index: the rail's clicks go to it, and its changed
 * signal brings the content panel and the rail's highlight into line. Esc and other back requests
 * pass through SettingsFrameState::onWillPop.
 */
#include "app/settings/settings_page.h"

#include "app/settings/settings_frame_state.h"
#include "app/settings/settings_navigator.h"
#include "app/settings/settings_rail.h"
#include "app/ui/theme.h"
#include "app/ui/widgets/app_title.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>

namespace {

// The body behind the rail and the content panel.
class GradientBody : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The gradient runs in the painted rectangle's own coordinates.
        painter.fillRect(rect(), backgroundGradient());
    }
};

QWidget *titleBar(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->addWidget(new AppTitle(bar));
    layout->addStretch();
    return bar;
}

}

SettingsPage::SettingsPage(std::function<void()> onClose, std::function<void()> onLogout,
                           const QList<SettingsPageEntry> &pages, QWidget *parent)
    : QWidget(parent), m_stack(new QStackedWidget(this)), m_navigator(new SettingsNavigator(m_stack, this)),
      m_state(new SettingsFrameState(*m_navigator, std::move(onClose), this)),
      m_rail(new SettingsRail(pages, this)), m_content(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("SettingsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar(this));
    layout->addWidget(m_stack, 1);

    auto *body = new GradientBody(m_stack);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 12, 12);
    row->setSpacing(0);
    row->addWidget(m_rail);
    m_content->setObjectName(QStringLiteral("settingsContent"));
    m_content->setAutoFillBackground(true);
    QPalette white = m_content->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_content->setPalette(white);
    row->addWidget(m_content, 1);
    // Added first, so it sits at index 0, under every sub-page the navigator pushes.
    m_stack->addWidget(body);

    const SettingsPageContext context{m_navigator, std::move(onLogout)};
    // Pages are added in entry order, so the n-th entry's page is at index n in m_content, the
    // index that SettingsFrameState selects.
    for (const SettingsPageEntry &entry : pages) {
        QWidget *page = entry.create(context);
        m_pages.append(page);
        m_content->addWidget(page);
    }

    connect(m_rail, &SettingsRail::destinationSelected, m_state, &SettingsFrameState::select);
    connect(m_state, &SettingsFrameState::changed, this, &SettingsPage::showSelectedPage);
    // Esc is the back request wherever the focus is in the window, also when
    // no field of the settings has it yet.
    auto *back = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    back->setContext(Qt::WindowShortcut);
    connect(back, &QShortcut::activated, this, &SettingsPage::onWillPop);
    // Shows the initial selection, the home page, since changed is emitted only when the index
    // moves.
    showSelectedPage();
}

SettingsPage::~SettingsPage()
{
    // Closes the sub-pages while the navigator and the stacks still exist, before QObject deletes
    // the children, so waiting pushes resume with null.
    m_navigator->popAll();
}

QWidget *SettingsPage::currentPage() const
{
    return m_content->currentWidget();
}

void SettingsPage::onWillPop()
{
    m_state->onWillPop();
}

void SettingsPage::showSelectedPage()
{
    m_content->setCurrentIndex(m_state->selectedIndex());
    m_rail->setSelectedIndex(m_state->selectedIndex());
}

void SettingsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Measured on the whole page, not on m_content: at 730 pixels and above the rail shows labels.
    m_rail->setExtended(SettingsFrameState::isRailExtended(width()));
}

