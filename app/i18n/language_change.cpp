/*
 * Ties a widget's texts to language-change events through a child QObject that filters that
 * widget's events. The helper is therefore deleted together with the widget.
 */
#include "app/i18n/language_change.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>

namespace {

class LanguageFollower final : public QObject
{
public:
    LanguageFollower(QWidget *widget, std::function<void()> retranslate)
        : QObject(widget), m_retranslate(std::move(retranslate))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Checking the parent limits the callback to the widget's own event. Returning false lets
        // the widget still handle the event as usual.
        if (event->type() == QEvent::LanguageChange && watched == parent())
            m_retranslate();
        return false;
    }

private:
    std::function<void()> m_retranslate;
};

template<typename Widget>
void bindText(Widget *widget, std::function<QString()> text)
{
    auto apply = [widget, text = std::move(text)] { widget->setText(text()); };
    // The text is set once here, because the filter reacts only to later switches.
    apply();
    followLanguage(widget, std::move(apply));
}

}

void followLanguage(QWidget *widget, std::function<void()> retranslate)
{
    new LanguageFollower(widget, std::move(retranslate));
}

void setTranslatedText(QLabel *label, std::function<QString()> text)
{
    bindText(label, std::move(text));
}

void setTranslatedText(QAbstractButton *button, std::function<QString()> text)
{
    bindText(button, std::move(text));
}
