#pragma once

#include <QList>
#include <QString>
#include <variant>

class QWidget;

// An inline element that a screen builds and places inside a sentence (the
// hotkey's key caps, the arrow keys). The catalogue only positions it; `text`
// is its plain-text form for places that cannot show the element itself.
struct InlineSpan
{
    QWidget *widget = nullptr;
    QString text;

    friend bool operator==(const InlineSpan &a, const InlineSpan &b)
    {
        return a.widget == b.widget && a.text == b.text;
    }
};

// A sentence with one inline element: text runs and the span, in the order
// that the language gives (the span may end the sentence).
struct RichText
{
    using Child = std::variant<QString, InlineSpan>;
    QList<Child> children;

    QString toPlainText() const;
};
