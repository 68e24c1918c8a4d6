#pragma once

#include "app/transcription/local/transcription_worker_messages.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <deque>
#include <optional>

class QProcess;

// The worker process as the app sees it: started as a child, spoken to in
// frames over its standard input and output, one request and one reply at a
// time. A worker that ends on its own (a crash in the engine, a kill from
// outside) fails the waiting request with a clear text and reports stopped();
// its clean exit after a dispose request is no such stop.
class TranscriptionWorkerProcess : public QObject
{
    Q_OBJECT

public:
    explicit TranscriptionWorkerProcess(QObject *parent = nullptr);
    ~TranscriptionWorkerProcess() override;

    // Starts the program and waits for its first message.
    QCoro::Task<> start(QString program, QStringList arguments);
    // Sends a request and waits for its reply. The caller sends one at a time.
    QCoro::Task<TranscriptionWorkerResponse> send(TranscriptionWorkerRequest request);
    // Ends the process; no stopped() follows.
    void kill();
    bool isRunning() const;

signals:
    // The process ended without being asked to; `reason` says how.
    void stopped(const QString &reason);
    // A reply arrived or the process ended; waiters look again.
    void changed();

private:
    void readReplies();
    void onFinished();
    QCoro::Task<TranscriptionWorkerResponse> nextReply();

    QProcess *m_process;
    QByteArray m_buffer;
    std::deque<QByteArray> m_replies;
    std::optional<QString> m_stopReason;
    bool m_killed = false;
    bool m_exitExpected = false;  // asked to dispose: a clean exit follows
};
