/*
 * Shows one of the fixed questions as a window-modal message box and resolves to whether the user
 * picked its accept button.
 */
#include "app/dictation/message_box_dialogs.h"

#include "app/i18n/current_translations.h"
#include "platform/signal_awaiter.h"

#include <QMessageBox>
#include <QPushButton>

MessageBoxDialogs::MessageBoxDialogs(QWidget *parent) : m_parent(parent)
{
}

QCoro::Task<bool> MessageBoxDialogs::confirm(Question question)
{
    QString title;
    QString text;
    QString yesLabel;
    switch (question) {
    case Question::cancelDownload:
        title = t.mode.downloadInProgress();
        text = t.mode.cancelDownloadToRecord();
        yesLabel = t.mode.cancelAndRecord();
        break;
    case Question::leaveSettingsSubPage:
        title = t.recording.cancelEditing();
        text = t.recording.cancelEditingMessage();
        yesLabel = t.recording.startRecording();
        break;
    case Question::discardRecording:
        title = t.recording.recordingInProgress();
        text = t.recording.confirmCloseMessage();
        yesLabel = t.recording.ok();
        break;
    }
    // The box is held through QPointer: it is parented to the window, so destroying the window
    // during the wait deletes the box too.
    QPointer box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::NoButton, m_parent);
    box->addButton(t.cancel(), QMessageBox::RejectRole);
    // A button reads '&' as a shortcut mark: "Cancel & Record" would show without it.
    QPushButton *yesAnswer = box->addButton(yesLabel.replace(QLatin1Char('&'), QStringLiteral("&&")), QMessageBox::AcceptRole);
    QPointer<QAbstractButton> yesButton = yesAnswer;
    // open() shows the box window-modal and returns at once; the answer arrives with the finished
    // signal.
    box->open();
    co_await platform::nextSignal(box.data(), &QMessageBox::finished);
    // The box vanished with its parent while waiting, which counts as no.
    if (!box)
        co_return false;
    // Cancel, or any close that does not click the accept button, gives false; the button's own
    // QPointer covers it having been deleted.
    const bool yes = yesButton && box->clickedButton() == yesButton;
    // The box lives for one question only and is deleted through the event loop once read.
    box->deleteLater();
    co_return yes;
}
