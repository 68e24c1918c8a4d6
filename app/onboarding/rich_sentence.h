#pragma once

#include "app/i18n/rich_text.h"
#include "app/onboarding/step_look.h"

#include <QColor>

class QWidget;

// A sentence with a widget (the key caps) among its words that wraps like
// text: word by word in the width it is given, every word of a row on the
// row's middle, so the text before and after the caps shares one baseline.
// `centred` centres each row.
QWidget *richSentence(const RichText &sentence, int size, step_look::Weight weight, const QColor &color,
                      bool centred, QWidget *parent);
