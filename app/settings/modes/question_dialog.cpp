/*
 * Shows a yes/no message box over the asking widget's window and waits for it without blocking,
 * answering true only when the yes button closed it.
 */
#include "app/settings/modes/question_dialog.h"

#include "platform/signal_awaiter.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

QCoro::Task<bool> ask(QWidget *over, Question question)
{
    // Parented to the window, so the page that asks may go while it waits.
    QPointer box(new QMessageBox(over ? over->window() : nullptr));
    box->setObjectName(QStringLiteral("questionDialog"));
    box->setWindowTitle(question.title);
    box->setText(QStringLiteral("<b>%1</b>").arg(question.title.toHtmlEscaped()));
    box->setInformativeText(question.text);
    box->setTextFormat(Qt::RichText);
    QPushButton *no = box->addButton(question.noText, QMessageBox::RejectRole);
    QPushButton *yes = box->addButton(question.yesText, QMessageBox::AcceptRole);
    if (question.yesDeletes)
        yes->setStyleSheet(QStringLiteral("QPushButton { background: #d32f2f; color: white; padding: 4px 12px; }"));
    box->setDefaultButton(no);
    box->setEscapeButton(no);
    // The awaiter is made before open(), so a close that comes at once is not missed.
    auto finished = platform::nextSignal(box.data(), &QDialog::finished);
    box->open();
    co_await finished;
    // The box is gone if its window was destroyed during the wait, and that counts as no.
    if (!box)
        co_return false;
    // Esc and the window's close button both map to the no button, so only a click on yes gives
    // true.
    const bool answer = box->clickedButton() == yes;
    box->deleteLater();
    co_return answer;
}
