#pragma once

#include "platform/http_client.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class LocalTranscriptionService;
namespace platform {
class Clock;
}

// What the download dialog shows and when it closes: progress, status line,
// remaining-time estimate, error, and the one close with its result.
class DownloadProgressDialogState : public QObject
{
    Q_OBJECT

public:
    enum class Buttons { cancel, none, close };

    DownloadProgressDialogState(LocalTranscriptionService &service, platform::Clock &clock,
                                QObject *parent = nullptr);
    // A download still running ends with its dialog.
    ~DownloadProgressDialogState() override;

    // Runs the download; ends when it has ended in any way.
    QCoro::Task<> run(QString modelKey);

    double progress() const { return m_progress; }
    QString statusText() const;
    QString remainingTimeText() const { return m_remainingTimeText; }
    bool hasError() const { return m_hasError; }
    // The red hint to check the connection: only after a transfer failed.
    bool showsConnectionHint() const { return m_showsConnectionHint; }
    bool isCompleted() const { return m_isCompleted; }
    Buttons buttons() const;
    bool isClosed() const { return m_closed; }
    bool result() const { return m_result; }

    // The Cancel button: the dialog stays until the download reports the
    // cancellation. Cancels this dialog's download alone.
    void cancel();
    // Stores the result; the first call closes the dialog.
    void complete(bool result);

    void reportProgress(double fraction);
    void reportError(const QString &text, bool transferFailed);

signals:
    void changed();
    void closeRequested();

private:
    void updateRemainingTime(double fraction);
    QCoro::Task<> completeAfterASecond();

    QPointer<LocalTranscriptionService> m_service;
    platform::CancelToken m_cancel;
    platform::Clock &m_clock;
    double m_progress = 0;
    std::optional<QString> m_statusText;
    QString m_remainingTimeText;
    bool m_hasError = false;
    bool m_showsConnectionHint = false;
    bool m_isCompleted = false;
    std::optional<QDateTime> m_startTime;
    std::optional<QDateTime> m_lastEstimateTime;
    QString m_lastEstimateText;
    bool m_closed = false;
    bool m_result = false;
};

// "1h 2m", "2m 5s", "59s": whole units, cut towards zero.
QString formatRemainingTime(qint64 milliseconds);
