/*
 * Joins the sentence's children in order into one string, taking each span's plain-text form in
 * place of its widget.
 */
#include "app/i18n/rich_text.h"

QString RichText::toPlainText() const
{
    QString text;
    for (const Child &child : children) {
        if (const auto *run = std::get_if<QString>(&child))
            text += *run;
        else
            text += std::get<InlineSpan>(child).text;
    }
    return text;
}
