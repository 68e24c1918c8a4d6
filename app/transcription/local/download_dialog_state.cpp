/*
 * Turns the download's callbacks into what the dialog shows and into a single close. run hands the
 * service three callbacks and this state's cancel token. Each callback goes through a QPointer and
 * acts only while the state exists and is not closed. reportProgress and reportError update the
 * fields and emit changed. complete records the result and emits closeRequested only on its first
 * call, after which m_closed stops further reports. A download that reaches full progress closes
 * with true one second later, unless something closed the dialog first.
 */
#include "app/transcription/local/download_dialog_state.h"

#include "app/i18n/current_translations.h"
#include "app/transcription/local/local_transcription_service.h"
#include "platform/clock.h"
#include "platform/detached.h"

#include <cmath>

using namespace std::chrono_literals;

DownloadProgressDialogState::DownloadProgressDialogState(LocalTranscriptionService &service, platform::Clock &clock,
                                                         QObject *parent)
    : QObject(parent), m_service(&service), m_clock(clock)
{
}

DownloadProgressDialogState::~DownloadProgressDialogState()
{
    // The download's end reports at once: nothing may reach this state then.
    m_closed = true;
    cancel();
}

QCoro::Task<> DownloadProgressDialogState::run(QString modelKey)
{
    // Without a service no download starts, and run ends at once.
    if (!m_service)
        co_return;
    // The callbacks may arrive after the dialog has gone.
    QPointer self(this);
    auto download = m_service->downloadModel(
        modelKey,
        [self] {
            if (self && !self->m_closed)
                self->complete(false);
        },
        [self](QString text, bool transferFailed) {
            if (self && !self->m_closed)
                self->reportError(text, transferFailed);
        },
        [self](double fraction) {
            if (self && !self->m_closed)
                self->reportProgress(fraction);
        },
        m_cancel);
    co_await download;
}

QString DownloadProgressDialogState::statusText() const
{
    // Before the first report the status reads as the download starting.
    return m_statusText.value_or(t.mode.startingDownload());
}

DownloadProgressDialogState::Buttons DownloadProgressDialogState::buttons() const
{
    // An error outranks completion: after an error only Close is offered.
    if (m_hasError)
        return Buttons::close;
    return m_isCompleted ? Buttons::none : Buttons::cancel;
}

void DownloadProgressDialogState::cancel()
{
    m_cancel.cancel(QStringLiteral("Download cancelled by user"));
}

void DownloadProgressDialogState::complete(bool result)
{
    // Stored even when the dialog is already closed, so a later call still changes what result()
    // returns.
    m_result = result;
    if (m_closed)
        return;
    m_closed = true;
    emit closeRequested();
}

void DownloadProgressDialogState::reportProgress(double fraction)
{
    m_progress = fraction;
    // A fraction of 1 or more counts as completion, and the close with true is scheduled without
    // awaiting it here.
    if (fraction >= 1) {
        m_statusText = t.mode.downloadCompleted();
        m_remainingTimeText.clear();
        m_isCompleted = true;
        platform::startDetached(completeAfterASecond(), QStringLiteral("Error closing the download dialog: "));
    } else {
        // One decimal of a percent: 0.4567 reads as 45.7.
        m_statusText = t.mode.downloadProgress(QString::number(fraction * 100, 'f', 1));
        updateRemainingTime(fraction);
    }
    emit changed();
}

void DownloadProgressDialogState::reportError(const QString &text, bool transferFailed)
{
    m_statusText = t.mode.downloadError(text);
    m_remainingTimeText.clear();
    m_hasError = true;
    m_showsConnectionHint = transferFailed;
    emit changed();
}

void DownloadProgressDialogState::updateRemainingTime(double fraction)
{
    // No estimate comes from zero progress, which would divide by zero below.
    if (fraction <= 0)
        return;
    const QDateTime now = m_clock.now();
    // The clock starts at the first positive progress, not when the download started.
    if (!m_startTime)
        m_startTime = now;
    const qint64 elapsed = m_startTime->msecsTo(now);
    // For the first 5 seconds no estimate is shown, because it would rest on too little data.
    if (elapsed < 5000) {
        m_remainingTimeText.clear();
        return;
    }
    // Recomputed at most every 3 seconds; in between, the last text is repeated. For example,
    // 10000 ms elapsed at 0.25 gives 40000 ms in total and 30000 ms remaining, shown as 30
    // seconds. When less than a second remains, the shown text is left as it was and the estimate
    // is tried again on the next report.
    if (!m_lastEstimateTime || m_lastEstimateTime->msecsTo(now) > 3000) {
        const qint64 total = std::llround(double(elapsed) / fraction);
        const qint64 remaining = total - elapsed;
        if (remaining >= 1000) {
            m_lastEstimateText = t.mode.timeRemaining(formatRemainingTime(remaining));
            m_lastEstimateTime = now;
            m_remainingTimeText = m_lastEstimateText;
        }
        return;
    }
    m_remainingTimeText = m_lastEstimateText;
}

QCoro::Task<> DownloadProgressDialogState::completeAfterASecond()
{
    // The state may be destroyed during the second; the QPointer shows whether it still exists.
    QPointer self(this);
    auto second = m_clock.sleep(1s);
    co_await second;
    if (self && !self->m_closed)
        self->complete(true);
}

QString formatRemainingTime(qint64 milliseconds)
{
    // Whole seconds, cut towards zero: 3725000 ms is 3725 s, which gives 1 hour 2 minutes, and
    // 125000 ms gives 2 minutes 5 seconds.
    const qint64 seconds = milliseconds / 1000;
    if (seconds >= 3600)
        return t.mode.durationHoursMinutes(seconds / 3600, seconds % 3600 / 60);
    if (seconds < 60)
        return t.mode.durationSeconds(seconds);
    return t.mode.durationMinutesSeconds(seconds / 60, seconds % 60);
}
