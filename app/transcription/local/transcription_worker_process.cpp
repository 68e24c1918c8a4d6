/*
 * Runs the worker as a child QProcess and turns its reply stream into replies that can be awaited.
 * readReplies cuts frames from standard output into a queue, while onFinished and kill set a stop
 * reason; each emits changed() so that a suspended nextReply looks again. start and send write a
 * request and then await nextReply, which returns the oldest queued reply or throws once the
 * process has stopped with nothing queued. m_killed and m_exitExpected decide whether an ending is
 * reported through stopped().
 */
#include "app/transcription/local/transcription_worker_process.h"
#include "platform/signal_awaiter.h"

#include "engine/wire_format.h"
#include "platform/exception.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QProcess>

TranscriptionWorkerProcess::TranscriptionWorkerProcess(QObject *parent)
    : QObject(parent), m_process(new QProcess(this))
{
    // Standard error goes straight to the app's own, so engine output never mixes with the reply
    // frames.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &TranscriptionWorkerProcess::readReplies);
    connect(m_process, &QProcess::finished, this, &TranscriptionWorkerProcess::onFinished);
    // Qt emits no finished() for a program that never started, so this path records the stop
    // instead.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onFinished();
    });
}

TranscriptionWorkerProcess::~TranscriptionWorkerProcess()
{
    // Marked as killed first so that the resulting finish emits no stopped(). It then waits up to
    // 5 s for the child to end.
    if (m_process->state() != QProcess::NotRunning) {
        m_killed = true;
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool TranscriptionWorkerProcess::isRunning() const
{
    // A recorded stop reason counts as not running, even while the process is still winding down.
    return !m_stopReason && m_process->state() != QProcess::NotRunning;
}

void TranscriptionWorkerProcess::kill()
{
    m_killed = true;
    if (!m_stopReason)
        m_stopReason = QStringLiteral("ended by the app");
    if (m_process->state() != QProcess::NotRunning)
        m_process->kill();
    emit changed();
}

void TranscriptionWorkerProcess::readReplies()
{
    m_buffer += m_process->readAllStandardOutput();
    try {
        // Takes every complete frame now buffered; a partial frame stays in m_buffer for the next
        // read.
        while (auto payload = workerprotocol::takeFrame(m_buffer))
            m_replies.push_back(std::move(*payload));
    } catch (const murmelo::wire::MalformedMessage &) {
        m_stopReason = QStringLiteral("it sent a malformed reply");
        m_killed = true;
        m_process->kill();
        emit stopped(*m_stopReason);
    }
    emit changed();
}

void TranscriptionWorkerProcess::onFinished()
{
    // The first reason wins: after a malformed reply or kill(), the finish adds nothing.
    if (m_stopReason)
        return;
    if (m_process->error() == QProcess::FailedToStart)
        m_stopReason = QStringLiteral("it could not be started: ") + m_process->errorString();
    else if (m_process->exitStatus() == QProcess::CrashExit)
        m_stopReason = QStringLiteral("signal %1").arg(m_process->exitCode());
    else
        m_stopReason = QStringLiteral("exit code %1").arg(m_process->exitCode());
    // The exit may be seen before the dispose reply's waiter resumes.
    const bool disposed =
        m_exitExpected && m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
    if (!m_killed && !disposed)
        emit stopped(*m_stopReason);
    emit changed();
}

QCoro::Task<TranscriptionWorkerResponse> TranscriptionWorkerProcess::nextReply()
{
    QPointer self(this);
    // Checks again after each changed(), which can fire for a reply or for the end. QPointer
    // catches the object being deleted while the coroutine is suspended.
    while (m_replies.empty() && !m_stopReason) {
        auto signal = platform::nextSignal(this, &TranscriptionWorkerProcess::changed);
        co_await signal;
        if (!self)
            throw Exception(QStringLiteral("The local transcription engine was closed"));
    }
    // A reply queued before the end is still handed out, so a dispose reply that arrives just
    // before the exit is not lost.
    if (m_replies.empty())
        throw Exception(QStringLiteral("The local transcription engine stopped unexpectedly (") + *m_stopReason
                        + QStringLiteral(")"));
    const QByteArray payload = std::move(m_replies.front());
    m_replies.pop_front();
    try {
        co_return workerprotocol::decodeResponse(payload);
    } catch (const murmelo::wire::MalformedMessage &) {
        throw Exception(QStringLiteral("The local transcription engine sent a malformed reply"));
    }
}

QCoro::Task<> TranscriptionWorkerProcess::start(QString program, QStringList arguments)
{
    m_process->start(program, arguments, QIODevice::ReadWrite | QIODevice::Unbuffered);
    auto first = nextReply();
    const TranscriptionWorkerResponse reply = co_await first;
    if (!std::holds_alternative<WorkerReadyResponse>(reply))
        throw Exception(QStringLiteral("The local transcription engine did not start properly"));
}

QCoro::Task<TranscriptionWorkerResponse> TranscriptionWorkerProcess::send(TranscriptionWorkerRequest request)
{
    if (!isRunning())
        throw Exception(QStringLiteral("The local transcription engine is not running"));
    // Overwritten on every request, so only an exit that follows a dispose request counts as
    // expected.
    m_exitExpected = std::holds_alternative<DisposeRequest>(request);
    m_process->write(workerprotocol::frame(workerprotocol::encodeRequest(request)));
    auto reply = nextReply();
    co_return co_await reply;
}
