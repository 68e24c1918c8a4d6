/*
 * Converts protocol messages to and from byte payloads and frames them for the pipe. Each message
 * starts with one Kind byte, followed by its fields in order through the wire Writer and Reader.
 * The encoder and decoder of a kind must list the same fields in the same order. Request and
 * response kinds use separate numbers, so neither decoder accepts the other side's messages. frame
 * and takeFrame add and strip the 32-bit length prefix, and takeFrame works on a buffer that fills
 * in pieces.
 */
#include "app/transcription/local/transcription_worker_messages.h"

#include "engine/wire_format.h"

#include <cstring>

namespace workerprotocol {
namespace {

// Both processes must agree on these byte values: requests use 1 to 3 and responses 10 to 14.
enum Kind : std::uint8_t {
    Initialize = 1,
    Transcribe = 2,
    Dispose = 3,
    Ready = 10,
    Initialized = 11,
    Transcription = 12,
    Disposed = 13,
    Error = 14,
};

// Lets std::visit take one lambda per alternative; an alternative without a lambda fails to
// compile.
template<typename... Handlers>
struct Overloaded : Handlers...
{
    using Handlers::operator()...;
};

void writeString(murmelo::wire::Writer &out, const QString &text)
{
    // Strings travel as UTF-8, since toStdString converts to it and fromStdString reads it back.
    out.string(text.toStdString());
}

void writeOptional(murmelo::wire::Writer &out, const std::optional<QString> &text)
{
    out.optionalString(text ? std::optional(text->toStdString()) : std::nullopt);
}

QString readString(murmelo::wire::Reader &in)
{
    return QString::fromStdString(in.string());
}

std::optional<QString> readOptional(murmelo::wire::Reader &in)
{
    const auto text = in.optionalString();
    return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
}

QByteArray toBytes(const murmelo::wire::Writer &out)
{
    return QByteArray(reinterpret_cast<const char *>(out.data().data()), qsizetype(out.data().size()));
}

murmelo::wire::Reader readerOf(const QByteArray &payload)
{
    // The reader views the payload's bytes without copying them, so the payload must outlive it.
    // Both decoders keep it alive for the whole call.
    return murmelo::wire::Reader(
        std::span(reinterpret_cast<const std::uint8_t *>(payload.constData()), std::size_t(payload.size())));
}

}

QByteArray encodeRequest(const TranscriptionWorkerRequest &request)
{
    murmelo::wire::Writer out;
    std::visit(Overloaded{
                   [&](const InitializeRequest &r) {
                       out.u8(Initialize);
                       writeString(out, r.modelPath);
                       writeString(out, r.vadModelPath);
                   },
                   [&](const TranscribeRequest &r) {
                       out.u8(Transcribe);
                       writeString(out, r.audioPath);
                       writeOptional(out, r.language);
                   },
                   [&](const DisposeRequest &) { out.u8(Dispose); },
               },
               request);
    return toBytes(out);
}

TranscriptionWorkerRequest decodeRequest(const QByteArray &payload)
{
    auto in = readerOf(payload);
    TranscriptionWorkerRequest request;
    // The first byte picks the kind; an unknown byte or a response kind throws MalformedMessage.
    switch (in.u8()) {
    case Initialize: {
        InitializeRequest r;
        r.modelPath = readString(in);
        r.vadModelPath = readString(in);
        request = r;
        break;
    }
    case Transcribe: {
        TranscribeRequest r;
        r.audioPath = readString(in);
        r.language = readOptional(in);
        request = r;
        break;
    }
    case Dispose:
        request = DisposeRequest{};
        break;
    default:
        throw murmelo::wire::MalformedMessage();
    }
    in.expectEnd();
    return request;
}

QByteArray encodeResponse(const TranscriptionWorkerResponse &response)
{
    murmelo::wire::Writer out;
    std::visit(Overloaded{
                   [&](const WorkerReadyResponse &) { out.u8(Ready); },
                   [&](const InitializedResponse &r) {
                       out.u8(Initialized);
                       // An InitializedResponse carries both success and an optional error, so a
                       // reader must check success rather than whether error is present.
                       out.boolean(r.success);
                       writeOptional(out, r.error);
                   },
                   [&](const TranscriptionResponse &r) {
                       out.u8(Transcription);
                       // Text and error are both optional on the wire, so a reply with neither or
                       // with both decodes exactly as written.
                       writeOptional(out, r.text);
                       writeOptional(out, r.error);
                   },
                   [&](const DisposedResponse &) { out.u8(Disposed); },
                   [&](const ErrorResponse &r) {
                       out.u8(Error);
                       writeString(out, r.error);
                   },
               },
               response);
    return toBytes(out);
}

TranscriptionWorkerResponse decodeResponse(const QByteArray &payload)
{
    auto in = readerOf(payload);
    TranscriptionWorkerResponse response;
    // Mirrors encodeResponse field for field; a request kind byte here throws MalformedMessage.
    switch (in.u8()) {
    case Ready:
        response = WorkerReadyResponse{};
        break;
    case Initialized: {
        InitializedResponse r;
        r.success = in.boolean();
        r.error = readOptional(in);
        response = r;
        break;
    }
    case Transcription: {
        TranscriptionResponse r;
        r.text = readOptional(in);
        r.error = readOptional(in);
        response = r;
        break;
    }
    case Disposed:
        response = DisposedResponse{};
        break;
    case Error:
        response = ErrorResponse{readString(in)};
        break;
    default:
        throw murmelo::wire::MalformedMessage();
    }
    in.expectEnd();
    return response;
}

QByteArray frame(const QByteArray &payload)
{
    // Example: a 5-byte payload gives a 9-byte frame, with 4 length bytes in host order followed
    // by the payload.
    const auto length = static_cast<quint32>(payload.size());
    QByteArray framed(sizeof length, Qt::Uninitialized);
    std::memcpy(framed.data(), &length, sizeof length);
    framed += payload;
    return framed;
}

std::optional<QByteArray> takeFrame(QByteArray &buffer)
{
    quint32 length = 0;
    // Fewer than 4 bytes means the length itself has not arrived, and the buffer is left
    // untouched.
    if (buffer.size() < qsizetype(sizeof length))
        return std::nullopt;
    std::memcpy(&length, buffer.constData(), sizeof length);
    // The length is checked before waiting for the rest, so a broken prefix fails at once instead
    // of buffering up to 4 GiB.
    if (length > maxFrameSize)
        throw murmelo::wire::MalformedMessage();
    // Example: a length of 10 with 7 bytes buffered (4 + 3) returns none. Once 14 bytes are in,
    // the payload is taken and those 14 bytes removed, which leaves any following frame at the
    // front.
    if (buffer.size() < qsizetype(sizeof length + length))
        return std::nullopt;
    QByteArray payload = buffer.mid(sizeof length, length);
    buffer.remove(0, qsizetype(sizeof length + length));
    return payload;
}

}
