/*
 * Builds a vertical column of checkable tool buttons, one per page entry and in list order, with a
 * stretch and then a small grey version label at the foot. The buttons sit in a QButtonGroup keyed
 * by page index, which is exclusive by default, and a button turning on emits destinationSelected
 * with its index. setExtended switches between text beside the icon with a minimum width and icon
 * only with a fixed narrow width. retranslate refills labels, tooltips and the version text, then
 * reapplies the current mode, because the narrow width is measured from the version text.
 */
#include "app/settings/settings_rail.h"

#include "app/i18n/language_change.h"
#include "app/settings/rail_icon.h"
#include "app/settings/settings_frame_state.h"
#include "app/ui/theme.h"

#include <QButtonGroup>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Floor for the collapsed rail's width; narrowWidth never returns less than this.
constexpr int iconOnlyWidth = 72;

}

SettingsRail::SettingsRail(const QList<SettingsPageEntry> &pages, QWidget *parent)
    : QWidget(parent), m_pages(pages), m_group(new QButtonGroup(this)), m_version(new QLabel(this))
{
    setObjectName(QStringLiteral("settingsRail"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 12, 8, 12);
    layout->setSpacing(4);
    const QString selectedColour = ThemeColors::purple.name();
    for (int index = 0; index < m_pages.size(); ++index) {
        auto *button = new QToolButton(this);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setIcon(railIcon(m_pages[index].iconResource, button->palette().color(QPalette::ButtonText),
                                 ThemeColors::purple));
        button->setIconSize(QSize(22, 22));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumHeight(44);
        // Only a checked button takes the theme purple, filled into %1 from the colour name worked
        // out once before the loop, and a bold weight.
        button->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding: 6px 12px; border-radius: 16px; }"
                                             "QToolButton:checked { color: %1; font-weight: bold; }")
                                  .arg(selectedColour));
        // The group id is the page index, which idToggled reports and setSelectedIndex looks up.
        m_group->addButton(button, index);
        m_buttons.append(button);
        layout->addWidget(button);
    }
    layout->addStretch();
    m_version->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_version->setWordWrap(true);
    QFont versionFont = m_version->font();
    versionFont.setPointSize(11);
    m_version->setFont(versionFont);
    QPalette grey = m_version->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    m_version->setPalette(grey);
    layout->addWidget(m_version);
    // Toggled, not clicked: a screen reader's toggle and the keyboard's Space
    // select a destination as a mouse click does.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        // A switch toggles two buttons, the old one off and the new one on; only the one turned on
        // emits, so one selection gives one signal.
        if (checked)
            emit destinationSelected(index);
    });
    // Runs after the connection above, so it emits destinationSelected for home, though no outside
    // receiver can be connected yet inside the constructor.
    setSelectedIndex(SettingsFrameState::homeIndex);
    setExtended(true);
    // Fills the labels and version once now, so the rail has text before any language change
    // arrives.
    retranslate();
    followLanguage(this, [this] { retranslate(); });
}

void SettingsRail::setSelectedIndex(int index)
{
    // An index with no button is ignored, and checking a button that is already checked emits
    // nothing.
    if (QAbstractButton *button = m_group->button(index))
        button->setChecked(true);
}

void SettingsRail::setExtended(bool extended)
{
    m_extended = extended;
    for (QToolButton *button : m_buttons)
        button->setToolButtonStyle(extended ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    if (extended) {
        // Lifts the maximum again because setFixedWidth in the narrow mode pinned both the minimum
        // and the maximum.
        setMinimumWidth(SettingsFrameState::extendedRailMinWidth);
        setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        setFixedWidth(narrowWidth());
    }
}

void SettingsRail::retranslate()
{
    for (int index = 0; index < m_buttons.size(); ++index) {
        const QString label = m_pages[index].label();
        m_buttons[index]->setText(label);
        m_buttons[index]->setToolTip(label);
    }
    m_version->setText(SettingsFrameState::versionText());
    // Labels and version text may have changed length, so the width rules are applied again with
    // the new text.
    setExtended(m_extended);
}

// Wide enough for the icons and for the longest word of the version text, which
// wraps but is never cut.
int SettingsRail::narrowWidth() const
{
    int widest = 0;
    for (const QString &word : m_version->text().split(QLatin1Char(' ')))
        widest = std::max(widest, m_version->fontMetrics().horizontalAdvance(word));
    const QMargins margins = layout()->contentsMargins();
    // Example: a widest word of 60 px with margins 8 and 8 gives 60 + 16 + 4 = 80, above the 72
    // floor; a widest word of 40 gives 56, so 72 is used.
    return std::max(iconOnlyWidth, widest + margins.left() + margins.right() + 4);
}
