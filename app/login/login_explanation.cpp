/*
 * Builds three centred grey labels from the catalogue's login explanation, with the last one
 * semibold. The compact form uses a smaller text size, narrower side margins and tighter spacing.
 */
#include "app/login/login_explanation.h"

#include "app/i18n/current_translations.h"
#include "app/onboarding/step_look.h"

#include <QLabel>
#include <QVBoxLayout>

LoginExplanation::LoginExplanation(bool compact, QWidget *parent) : QWidget(parent), m_compact(compact)
{
    // With compact, the text size is 12, the side margins 8 and the spacing 4; otherwise they are
    // 13, 16 and 6.
    const int size = compact ? 12 : 13;
    const int margin = compact ? 8 : 16;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(margin, 0, margin, 0);
    column->setSpacing(compact ? 4 : 6);
    const QColor grey = QColor::fromRgba(0xFF757575);
    // Each call adds one label, owned by this widget, to the column, so the lines appear in call
    // order.
    const auto add = [&](const QString &line, step_look::Weight weight) {
        QLabel *label = step_look::text(line, size, this, weight, grey);
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(label);
    };
    add(t.loginPage.explanation.line1(), step_look::Weight::regular);
    add(t.loginPage.explanation.line2(), step_look::Weight::regular);
    add(t.loginPage.explanation.line3(), step_look::Weight::semibold);
}
