#pragma once

#include <QCoro/QCoroTask>
#include <QMessageBox>
#include <QString>

class QWidget;

// A question over the settings window. Esc, the window's close button, a
// window that goes away and an asking widget that goes away all answer no.
struct Question
{
    enum class YesLook { plain, red, purple };

    QString title;
    QString text;
    // Empty for a notice that only the yes button closes.
    QString noText;
    QString yesText;
    // Red for deletions, purple for the sign-out.
    YesLook yesLook = YesLook::plain;
    // The title also in bold over the text, not only in the title bar.
    bool headed = true;
    Qt::TextFormat format = Qt::RichText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Never a nested event loop: the hotkey may close the settings while the
// question is open, and the box then closes with its asker.
QCoro::Task<bool> ask(QWidget *asker, Question question);
