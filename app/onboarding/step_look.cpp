/*
 * Builds the shared onboarding widgets: labels, filled and flat buttons and an outlined card. Each
 * is created under the given parent and styled by a stylesheet filled in from the app theme's
 * colours at the moment of the call, so a widget keeps the colours it was built with.
 */
#include "app/onboarding/step_look.h"

#include "app/ui/theme.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>

namespace step_look {
namespace {

// Any value other than medium, semibold or bold, regular included, leaves the switch and gets
// QFont::Normal.
int fontWeight(Weight weight)
{
    switch (weight) {
    case Weight::medium:
        return QFont::Medium;
    case Weight::semibold:
        return QFont::DemiBold;
    case Weight::bold:
        return QFont::Bold;
    case Weight::regular:
        break;
    }
    return QFont::Normal;
}

}

QColor secondaryText()
{
    return QColor::fromRgbF(0, 0, 0, 0.6f);
}

QLabel *text(const QString &text, int size, QWidget *parent, Weight weight, QColor color)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(fontWeight(weight)));
    label->setFont(font);
    label->setWordWrap(true);
    // Plain text, so translated strings are shown literally and never read as markup.
    label->setTextFormat(Qt::PlainText);
    // An invalid colour, which is the parameter's default, stands for the theme's on-surface
    // colour.
    const QColor shown = color.isValid() ? color : mloTheme().colors.onSurface;
    // HexArgb keeps the alpha, so secondaryText's 0.6 opacity reaches the stylesheet.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(shown.name(QColor::HexArgb)));
    return label;
}

QPushButton *primaryButton(const QString &text, QWidget *parent)
{
    const ColorScheme &c = mloTheme().colors;
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 20px;"
                                         " padding: 16px 32px; font-size: 14px; }"
                                         "QPushButton:disabled { background: #1F000000; color: #61000000; }")
                              .arg(c.primary.name(), c.onPrimary.name()));
    return button;
}

QPushButton *textButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 12px 16px; font-size: 14px; }")
                              .arg(mloTheme().colors.primary.darker(140).name()));
    return button;
}

QFrame *outlinedCard(QWidget *parent)
{
    const ColorScheme &c = mloTheme().colors;
    auto *card = new QFrame(parent);
    // The object-name selector keeps the background and border on the card itself instead of
    // cascading to every frame inside it.
    card->setObjectName(QStringLiteral("outlinedCard"));
    card->setStyleSheet(QStringLiteral("#outlinedCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                            .arg(c.surface.name(), c.primary.name()));
    // The card owns the shadow effect.
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setColor(QColor::fromRgba(0x4D61D7E2));
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 4);
    card->setGraphicsEffect(shadow);
    return card;
}

}
