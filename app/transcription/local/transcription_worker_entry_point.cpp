/*
 * Runs the worker side of the app–worker protocol on two file descriptors. transcriptionWorkerMain
 * reads the flags, tunes the allocator and splits standard output so that only reply frames reach
 * it; transcriptionWorkerEntryPoint then announces readiness and loops. Each frame is read with
 * readFrame, decoded, passed by std::visit to the WorkerLoop handle overload for its request kind,
 * and answered with exactly one encoded frame. WorkerLoop holds the current
 * WorkerLocalTranscriptionService between requests: Initialize replaces it, Transcribe needs it,
 * and Dispose drops it and ends the loop.
 */
#include "app/transcription/local/transcription_worker_entry_point.h"

#include "app/transcription/local/transcription_worker_messages.h"
#include "app/transcription/local/worker_local_transcription_service.h"
#include "platform/exception.h"
#include "platform/log.h"

#include <cerrno>
#include <malloc.h>
#include <memory>
#include <unistd.h>

namespace {

// Loops until all `size` bytes are in, since one read may return fewer. An interrupted read is
// retried, while end of input (0) or an error gives false and leaves `target` partly filled.
bool readExactly(int fd, char *target, qsizetype size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, target, size_t(size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        target += got;
        size -= got;
    }
    return true;
}

// The write counterpart of readExactly: partial writes move through the buffer, EINTR is retried,
// and a zero or failed write gives false.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *source = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, source, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        source += written;
        left -= written;
    }
    return true;
}

// None at the end of input or when the stream is broken.
std::optional<QByteArray> readFrame(int fd)
{
    quint32 length = 0;
    // The length prefix is copied raw into a quint32, as workerprotocol::frame writes it on the
    // same machine. A length above maxFrameSize is treated as a broken stream and ends the worker
    // just like end of input.
    if (!readExactly(fd, reinterpret_cast<char *>(&length), sizeof length) || length > workerprotocol::maxFrameSize)
        return std::nullopt;
    QByteArray payload(length, Qt::Uninitialized);
    if (!readExactly(fd, payload.data(), length))
        return std::nullopt;
    return payload;
}

bool send(int fd, const TranscriptionWorkerResponse &response)
{
    return writeAll(fd, workerprotocol::frame(workerprotocol::encodeResponse(response)));
}

class WorkerLoop
{
public:
    explicit WorkerLoop(const std::optional<QString> &engineLibrary) : m_engineLibrary(engineLibrary.value_or(QString())) {}

    bool finished() const { return m_finished; }

    TranscriptionWorkerResponse handle(const InitializeRequest &request)
    {
        // Every initialize request builds a fresh service, and the empty-string convention of
        // m_engineLibrary is turned back into none here.
        auto service = std::make_unique<WorkerLocalTranscriptionService>(
            m_engineLibrary.isEmpty() ? std::nullopt : std::optional(m_engineLibrary));
        InitializedResponse response;
        try {
            service->initialize(request.modelPath, request.vadModelPath);
            response.success = true;
        } catch (...) {
            response.error = currentExceptionText(std::current_exception());
        }
        // The service is kept even when initialize threw. A later transcribe then reaches it and
        // gets that service's own not-initialized error instead of the one below.
        m_service = std::move(service);
        return response;
    }

    TranscriptionWorkerResponse handle(const TranscribeRequest &request)
    {
        TranscriptionResponse response;
        // Only reached when no initialize request came before.
        if (!m_service) {
            response.error = QStringLiteral("Service not initialized");
            return response;
        }
        try {
            response.text = m_service->transcribe(request.audioPath, request.language);
        } catch (...) {
            response.error = currentExceptionText(std::current_exception());
        }
        return response;
    }

    TranscriptionWorkerResponse handle(const DisposeRequest &)
    {
        if (m_service)
            m_service->dispose();
        m_service.reset();
        // Ends the loop once this reply is sent. Dispose is accepted whether or not a service
        // exists.
        m_finished = true;
        return DisposedResponse{};
    }

private:
    QString m_engineLibrary;  // empty: the worker's own search
    std::unique_ptr<WorkerLocalTranscriptionService> m_service;
    bool m_finished = false;
};

}

int transcriptionWorkerEntryPoint(int input, int output, std::optional<QString> engineLibrary)
{
    if (!send(output, WorkerReadyResponse{}))
        return 1;
    WorkerLoop loop(engineLibrary);
    while (!loop.finished()) {
        const std::optional<QByteArray> payload = readFrame(input);
        // End of input or a broken frame ends the worker with status 0.
        if (!payload)
            return 0;
        TranscriptionWorkerResponse response;
        try {
            const TranscriptionWorkerRequest request = workerprotocol::decodeRequest(*payload);
            // Picks the handle overload that matches the decoded alternative. A malformed payload
            // or an escaped exception becomes an ErrorResponse, and the loop goes on to the next
            // frame.
            response = std::visit([&](const auto &r) { return loop.handle(r); }, request);
        } catch (...) {
            const QString text = currentExceptionText(std::current_exception());
            platform::debugLog(QStringLiteral("Transcription worker request failed: ") + text);
            response = ErrorResponse{text};
        }
        // A failed reply write means the app's end is gone, so the worker exits with status 1.
        if (!send(output, response))
            return 1;
    }
    return 0;
}

int transcriptionWorkerMain(const QStringList &arguments)
{
    std::optional<QString> engineLibrary;
    // The flag counts only when a value follows it: "--engine-library" as the last argument leaves
    // the default search.
    const qsizetype libraryFlag = arguments.indexOf(QStringLiteral("--engine-library"));
    if (libraryFlag >= 0 && libraryFlag + 1 < arguments.size())
        engineLibrary = arguments.at(libraryFlag + 1);
    platform::setDebugLogEnabled(arguments.contains(QStringLiteral("--debug-log")));
    // Each request moves a few large buffers (WAV bytes, samples); keeping freed
    // memory for the next one spares the fresh page faults that dominate otherwise.
    ::mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);

    // Replies get a private copy of standard output; whatever the engine prints lands on standard error.
    const int replies = ::dup(STDOUT_FILENO);
    if (replies < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 1;
    // Requests are read from descriptor 0, and replies go only to the duplicate made above.
    const int status = transcriptionWorkerEntryPoint(STDIN_FILENO, replies, std::move(engineLibrary));
    ::close(replies);
    return status;
}
