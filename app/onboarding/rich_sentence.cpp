/*
 * Turns a RichText into a widget that wraps word by word. Each plain-text child is split into one
 * label per word, and each inline span widget is reparented into the holder. All of them go into
 * one FlowLayout, and the holder is given the sentence's full plain text.
 */
#include "app/onboarding/rich_sentence.h"

#include "app/ui/widgets/flow_layout.h"
#include "app/ui/widgets/spoken_as_one.h"

#include <QLabel>
#include <QRegularExpression>
#include <QWidget>

QWidget *richSentence(const RichText &sentence, int size, step_look::Weight weight, const QColor &color,
                      bool centred, QWidget *parent)
{
    auto *holder = new SpokenAsOne(sentence.toPlainText(), parent);
    auto *flow = new FlowLayout(0, 4, holder);
    flow->setCentredRows(centred);
    for (const RichText::Child &child : sentence.children) {
        if (const auto *text = std::get_if<QString>(&child)) {
            // Each match is a word with the spaces after it, or spaces with no word before them,
            // so no text is dropped: "  a b" gives "  ", "a " and "b".
            static const QRegularExpression word(QStringLiteral("\\S+\\s*|\\s+"));
            auto words = word.globalMatch(*text);
            while (words.hasNext()) {
                QLabel *label = step_look::text(words.next().captured(), size, holder, weight, color);
                label->setWordWrap(false);
                flow->addWidget(label);
            }
        } else {
            QWidget *span = std::get<InlineSpan>(child).widget;
            span->setParent(holder);
            flow->addWidget(span);
        }
    }
    return holder;
}
