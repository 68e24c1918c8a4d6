/*
 * Lays out the welcome greeting on a rounded card, centred over a vertical gradient, and ties its
 * checkbox to a WelcomePageState. The state's changed signal updates the box, and the box's
 * toggles save through the state. The saved preference is loaded once at construction. Each of
 * these calls runs detached.
 */
#include "app/welcome/welcome_page.h"

#include "app/ui/theme.h"
#include "platform/detached.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QLabel *coloured(const QString &text, int size, const QColor &color, QWidget *parent)
{
    // The transparent background lets the card's colour show through behind the label.
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(size);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return label;
}

}

WelcomePage::WelcomePage(WelcomePageState::MainHandlerCall call, QWidget *parent)
    : QWidget(parent), m_state(std::move(call))
{
    const ColorScheme &c = mloTheme().colors;
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("welcomeCard"));
    // The object name selector keeps the rounded background off the card's child widgets.
    card->setStyleSheet(QStringLiteral("#welcomeCard { background: %1; border-radius: 12px; }").arg(c.surface.name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    column->addSpacing(24);

    auto *heading = new QHBoxLayout;
    // Zero spacing, with a stretch on each side, joins the five coloured pieces into one centred
    // line.
    heading->setSpacing(0);
    heading->addStretch(1);
    heading->addWidget(coloured(QStringLiteral("Welcome to "), 24, c.primary, card));
    heading->addWidget(coloured(QStringLiteral("Mur"), 24, ThemeColors::purple, card));
    heading->addWidget(coloured(QStringLiteral("me"), 24, QColor::fromRgba(0xFF333333), card));
    heading->addWidget(coloured(QStringLiteral("lo"), 24, QColor::fromRgba(0xFF61D7E2), card));
    heading->addWidget(coloured(QStringLiteral(" App!"), 24, c.primary, card));
    heading->addStretch(1);
    column->addLayout(heading);
    column->addSpacing(16);

    QLabel *body = coloured(QStringLiteral("Transform your voice into text with ease.\n\n"
                                           "Press Ctrl+Alt to start recording anywhere or click on the icon in the system tray."),
                            20, c.primary, card);
    body->setObjectName(QStringLiteral("welcomeBody"));
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    column->addWidget(body);
    column->addSpacing(32);

    m_box = new QCheckBox(QStringLiteral("Don't show this message at the start"), card);
    // Right-to-left puts the tick box after its text. The stretch in its row pushes the pair to
    // the right edge.
    m_box->setLayoutDirection(Qt::RightToLeft);
    m_box->setStyleSheet(QStringLiteral("color: %1;").arg(c.primary.name()));
    auto *boxRow = new QHBoxLayout;
    boxRow->setContentsMargins(5, 5, 5, 5);
    boxRow->addStretch(1);
    boxRow->addWidget(m_box);
    column->addLayout(boxRow);
    column->addSpacing(24);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->addStretch(1);
    layout->addWidget(card);
    layout->addStretch(1);

    connect(&m_state, &WelcomePageState::changed, this, [this] {
        // Blocking signals stops setChecked from firing toggled, which would save the value just
        // loaded back to the main window.
        const QSignalBlocker blocker(m_box);
        m_box->setChecked(m_state.dontShowAgain());
    });
    connect(m_box, &QCheckBox::toggled, this, [this](bool ticked) {
        platform::startDetached(m_state.saveDontShowAgain(ticked), QStringLiteral("Error saving welcome setting: "));
    });
    // Until the load finishes, the box stays unticked, which matches the state's default.
    platform::startDetached(m_state.loadDontShowAgainPreference(), QStringLiteral("Error loading welcome preference: "));
}

void WelcomePage::paintEvent(QPaintEvent *)
{
    // The primary container at the top fading to the surface at the bottom.
    const ColorScheme &c = mloTheme().colors;
    QLinearGradient gradient(0, 0, 0, 1);
    // ObjectMode makes the coordinates relative to the filled rectangle, so 0 to 1 runs from its
    // top to its bottom at any height.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    // A theme without a valid primary container colour starts the gradient from the primary colour
    // instead.
    gradient.setColorAt(0, c.primaryContainer.isValid() ? c.primaryContainer : c.primary);
    gradient.setColorAt(1, c.surface);
    QPainter painter(this);
    painter.fillRect(rect(), gradient);
}
