#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

// Requests from the app to the worker process and its replies. They cross the
// process boundary as frames: a 32-bit length, then the message in the serial
// form of engine/wire_format.h, led by one byte naming its kind.

struct InitializeRequest
{
    QString modelPath;
    QString vadModelPath;
};

struct TranscribeRequest
{
    QString audioPath;
    std::optional<QString> language;  // none: detect it
};

struct DisposeRequest
{
};

using TranscriptionWorkerRequest = std::variant<InitializeRequest, TranscribeRequest, DisposeRequest>;

// The worker's first message: it is up and reading requests.
struct WorkerReadyResponse
{
};

struct InitializedResponse
{
    bool success = false;
    std::optional<QString> error;
};

struct TranscriptionResponse
{
    std::optional<QString> text;
    std::optional<QString> error;  // set on failure
};

struct DisposedResponse
{
};

// Sent instead of the expected reply when handling a request failed unexpectedly.
struct ErrorResponse
{
    QString error;
};

using TranscriptionWorkerResponse =
    std::variant<WorkerReadyResponse, InitializedResponse, TranscriptionResponse, DisposedResponse, ErrorResponse>;

namespace workerprotocol {

// Far above any real message; a longer frame means the stream is broken.
inline constexpr quint32 maxFrameSize = 16 * 1024 * 1024;

QByteArray encodeRequest(const TranscriptionWorkerRequest &request);
// Throw murmelo::wire::MalformedMessage for bytes that are not a message.
TranscriptionWorkerRequest decodeRequest(const QByteArray &payload);
QByteArray encodeResponse(const TranscriptionWorkerResponse &response);
TranscriptionWorkerResponse decodeResponse(const QByteArray &payload);

QByteArray frame(const QByteArray &payload);
// Takes the first complete frame's payload off `buffer`; none while it is
// incomplete. Throws MalformedMessage for a frame longer than maxFrameSize.
std::optional<QByteArray> takeFrame(QByteArray &buffer);

}
