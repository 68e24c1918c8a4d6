#include "app/settings/question_dialog.h"

#include "platform/signal_awaiter.h"

#include <QPointer>
#include <QPushButton>
#include <memory>

namespace {

// Carries the answer out of the box, which may go with its window before
// anyone answers: the wait ends either way, from the event loop.
class Answer : public QObject
{
    Q_OBJECT

public:
    bool yes = false;

signals:
    void given();
};

QString yesStyle(Question::YesLook look)
{
    switch (look) {
    case Question::YesLook::plain:
        break;
    case Question::YesLook::red:
        return QStringLiteral("QPushButton { background: #e53935; color: white; padding: 4px 12px; }");
    case Question::YesLook::purple:
        return QStringLiteral("QPushButton { background: #512da8; color: white; padding: 4px 12px; }");
    }
    return {};
}

}

QCoro::Task<bool> ask(QWidget *asker, Question question)
{
    QPointer<QWidget> askerAlive(asker);
    // Parented to the window, never to the asker: the asker may go while the
    // box is open, and the box must then close, not be torn from under Qt.
    QPointer box(new QMessageBox(asker ? asker->window() : nullptr));
    box->setObjectName(QStringLiteral("questionDialog"));
    box->setWindowTitle(question.title);
    box->setIcon(question.icon);
    if (question.headed) {
        box->setText(QStringLiteral("<b>%1</b>").arg(question.title.toHtmlEscaped()));
        box->setInformativeText(question.text);
        box->setTextFormat(Qt::RichText);
    } else {
        box->setTextFormat(question.format);
        box->setText(question.text);
    }
    QPushButton *no = question.noText.isEmpty() ? nullptr : box->addButton(question.noText, QMessageBox::RejectRole);
    QPushButton *yes = box->addButton(question.yesText, question.yesLook == Question::YesLook::red
                                                            ? QMessageBox::DestructiveRole
                                                            : QMessageBox::AcceptRole);
    yes->setStyleSheet(yesStyle(question.yesLook));
    box->setDefaultButton(no ? no : yes);
    box->setEscapeButton(no ? no : yes);

    const std::unique_ptr<Answer> answer = std::make_unique<Answer>();
    QObject::connect(box.data(), &QDialog::finished, answer.get(), [box, yes, answer = answer.get()] {
        answer->yes = box->clickedButton() == yes;
        emit answer->given();
    });
    QObject::connect(box.data(), &QObject::destroyed, answer.get(), &Answer::given);
    if (asker) {
        // Queued: the asker is being destroyed, and nothing resumes from inside a destructor.
        QObject::connect(asker, &QObject::destroyed, box.data(), &QDialog::reject, Qt::QueuedConnection);
    }
    auto given = platform::nextSignal(answer.get(), &Answer::given);
    box->open();
    co_await given;
    if (box)
        box->deleteLater();
    // An answer given after the asker went counts for nothing.
    co_return answer->yes && (!asker || askerAlive);
}

#include "question_dialog.moc"
