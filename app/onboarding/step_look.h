#pragma once

#include <QColor>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// The shared look of the first-run and sign-in screens: texts, buttons and the
// outlined card, in the app theme's colours.
namespace step_look {

// The theme's secondary text colour (on-surface-variant).
QColor secondaryText();

enum class Weight { regular, medium, semibold, bold };

QLabel *text(const QString &text, int size, QWidget *parent, Weight weight = Weight::regular, QColor color = {});
// Filled in the primary colour, inner margin 32 across and 16 up and down.
QPushButton *primaryButton(const QString &text, QWidget *parent);
QPushButton *textButton(const QString &text, QWidget *parent);
// Surface colour, 1-wide primary border, radius 16, a soft light-cyan shadow.
QFrame *outlinedCard(QWidget *parent);

}
