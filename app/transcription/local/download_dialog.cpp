/*
 * Builds the download dialog's widgets and keeps them in step with a DownloadProgressDialogState.
 * The static show creates the dialog, starts the state's download without awaiting it, and waits
 * for the dialog's finished signal. Button clicks, Esc and the page's destruction reach the state
 * as cancel or complete. The state answers with changed, which redraws every widget, and with
 * closeRequested, which ends the dialog as Rejected. So the value returned after the wait comes
 * from the state, never from the dialog's exit code.
 */
#include "app/transcription/local/download_dialog.h"

#include "app/i18n/current_translations.h"
#include "app/transcription/local/download_dialog_state.h"
#include "app/transcription/local/local_models.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/signal_awaiter.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

QLabel *smallLabel(const QString &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-size: 11px; color: %1;").arg(color));
    return label;
}

}

QCoro::Task<bool> DownloadProgressDialog::show(QWidget *page, LocalTranscriptionService &service,
                                               LocalModelInfo model, QString modelKey)
{
    // Uses the system clock; the overload that takes a clock lets the one-second close and the
    // time estimate run on another clock.
    return show(page, service, std::move(model), std::move(modelKey), platform::Clock::system());
}

QCoro::Task<bool> DownloadProgressDialog::show(QWidget *page, LocalTranscriptionService &service,
                                               LocalModelInfo model, QString modelKey, platform::Clock &clock)
{
    // Owned by the window, which outlives the page, so the dialog still
    // finishes and this wait ends when the page goes.
    QPointer dialog(new DownloadProgressDialog(model, service, clock, page->window()));
    // The dialog is the connection's context, so Qt drops the connection once the dialog is
    // destroyed and the captured raw pointer is only called while it lives.
    connect(page, &QObject::destroyed, dialog.data(), [raw = dialog.data()] { raw->abandon(); });
    dialog->setWindowModality(Qt::ApplicationModal);
    // Subscribed before the dialog is shown and the download starts, so a finished signal emitted
    // during either is still caught.
    auto finished = platform::nextSignal(dialog.data(), &QDialog::finished);
    // Qualified because the static show above hides QDialog::show in this class.
    dialog->QDialog::show();
    // The download runs on its own and is not awaited here; the text labels any error it ends
    // with.
    platform::startDetached(dialog->m_state->run(modelKey), QStringLiteral("Error downloading model: "));
    co_await finished;
    // The QPointer is null when the dialog was destroyed during the wait, for example along with
    // its window; that counts as no completed download.
    if (!dialog)
        co_return false;
    // Read before deleteLater; the deletion then waits for the event loop, after this coroutine
    // has returned.
    const bool result = dialog->m_state->result();
    dialog->deleteLater();
    co_return result;
}

DownloadProgressDialog::DownloadProgressDialog(const LocalModelInfo &model, LocalTranscriptionService &service,
                                               platform::Clock &clock, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_state(new DownloadProgressDialogState(service, clock, this)),
      m_bar(new QProgressBar(this)),
      m_status(new QLabel(this)),
      m_remaining(smallLabel(QStringLiteral("grey"), this)),
      m_hint(smallLabel(QStringLiteral("#E53935"), this)),
      m_cancel(new QPushButton(t.cancel(), this)),
      m_close(new QPushButton(t.mode.close(), this))
{
    setObjectName(QStringLiteral("DownloadProgressDialog"));
    setWindowTitle(t.mode.downloadingTitle(model.name));
    setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(t.mode.downloadingTitle(model.name), this);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    layout->addWidget(title);
    // A range of 0 to 1000 shows tenths of a percent: a fraction of 0.4567 sets 457.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    layout->addWidget(m_bar);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    layout->addWidget(m_remaining);
    m_hint->setText(t.mode.checkInternetConnection());
    layout->addWidget(m_hint);
    auto *buttons = new QDialogButtonBox(this);
    // Both buttons take the reject role, but redraw shows at most one of them, chosen by the
    // state's buttons().
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    buttons->addButton(m_close, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(m_cancel, &QPushButton::clicked, m_state, &DownloadProgressDialogState::cancel);
    // Close stores false; the dialog goes away only through closeRequested, which the state emits
    // on its first complete.
    connect(m_close, &QPushButton::clicked, m_state, [this] { m_state->complete(false); });
    connect(m_state, &DownloadProgressDialogState::changed, this, &DownloadProgressDialog::redraw);
    // Always Rejected, because show reads the outcome from the state rather than from the exit
    // code.
    connect(m_state, &DownloadProgressDialogState::closeRequested, this, [this] { done(QDialog::Rejected); });
    // The first draw shows the starting status and the Cancel button before any report arrives.
    redraw();
}

void DownloadProgressDialog::abandon()
{
    // Cancelling alone would keep the dialog open until the download reports the cancellation;
    // complete(false) closes it at once.
    m_state->cancel();
    m_state->complete(false);
}

void DownloadProgressDialog::reject()
{
    // QDialog::reject is never called, so Esc closes nothing directly. While the buttons are none,
    // between completion and the one-second close, Esc is ignored so the result true can still be
    // stored.
    switch (m_state->buttons()) {
    case DownloadProgressDialogState::Buttons::cancel:
        m_state->cancel();
        break;
    case DownloadProgressDialogState::Buttons::close:
        m_state->complete(false);
        break;
    case DownloadProgressDialogState::Buttons::none:
        break;
    }
}

void DownloadProgressDialog::redraw()
{
    // Clamped so a fraction outside 0 to 1 stays in the bar's range: 1.2 sets 1000.
    m_bar->setValue(int(std::lround(std::clamp(m_state->progress(), 0.0, 1.0) * 1000)));
    // An error before any progress leaves nothing for the bar to show.
    m_bar->setVisible(!m_state->hasError() || m_state->progress() > 0);
    m_status->setText(m_state->statusText());
    m_remaining->setText(m_state->remainingTimeText());
    // Hidden when empty, so the empty line takes no space in the layout.
    m_remaining->setVisible(!m_state->remainingTimeText().isEmpty());
    m_hint->setVisible(m_state->showsConnectionHint());
    m_cancel->setVisible(m_state->buttons() == DownloadProgressDialogState::Buttons::cancel);
    m_close->setVisible(m_state->buttons() == DownloadProgressDialogState::Buttons::close);
    fitContent();
}

void DownloadProgressDialog::fitContent()
{
    // A window does not grow by itself for wrapped lines that appear later:
    // without this the error's lines are cut at the top and the bottom.
    layout()->activate();
    // Takes the wrapped labels' heights at the current width into account; the dialog only grows
    // here and never shrinks.
    const int needed = layout()->totalHeightForWidth(width());
    if (needed > height())
        resize(width(), needed);
}
