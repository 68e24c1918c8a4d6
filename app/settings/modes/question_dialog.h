#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

// A yes/no question over the settings window. Esc, the window's close button
// and a window that goes away all answer no.
struct Question
{
    QString title;
    QString text;
    QString noText;
    QString yesText;
    // The yes button in red, for deletions.
    bool yesDeletes = false;
};

QCoro::Task<bool> ask(QWidget *over, Question question);
