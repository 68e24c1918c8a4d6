#pragma once

#include <QString>
#include <functional>

class QAbstractButton;
class QLabel;
class QWidget;

// A language switch reaches every widget of a window as QEvent::LanguageChange:
// the window's TranslationProvider sends it to its root and the toolkit passes it
// down to every child, built pages and pushed sub-pages alike. These helpers
// hang a widget's texts on that event, so a screen that sets its texts through
// them redraws them at a switch without code of its own.

// Runs `retranslate` each time `widget` is told the language changed, for as
// long as the widget lives.
void followLanguage(QWidget *widget, std::function<void()> retranslate);

// Sets the text now and again after every switch.
void setTranslatedText(QLabel *label, std::function<QString()> text);
void setTranslatedText(QAbstractButton *button, std::function<QString()> text);
