/*
 * Checks the binary wire format and the worker messages built on it. Writer appends typed values
 * and Reader takes them back in the same order, throwing MalformedMessage on short, overlong or
 * inconsistent input. On top of that, encodeRequest/decodeRequest and
 * encodeResponse/decodeResponse map each request and response variant to bytes and back. frame and
 * takeFrame split a byte stream into whole messages, however the bytes arrive.
 */
#include "app/transcription/local/transcription_worker_messages.h"
#include "engine/wire_format.h"

#include <QList>
#include <gtest/gtest.h>

using murmelo::wire::MalformedMessage;
using murmelo::wire::Reader;
using murmelo::wire::Writer;

namespace {

// Reads back exactly the bytes the writer has produced so far.
Reader readerOf(const Writer &writer)
{
    return Reader(writer.data());
}

TEST(WireFormat, ValuesRoundTripInOrder)
{
    const std::vector<float> samples{0.0f, -1.0f, 0.5f, 1e-7f, 3.25f};
    const std::vector<std::uint8_t> bytes{0, 1, 2, 255};
    Writer out;
    // Non-ASCII UTF-8 text must survive the round trip byte for byte.
    out.string("Grüße, 世界");
    out.bytes(bytes);
    out.floats(samples);
    out.optionalString(std::nullopt);
    // An empty string and no string are written differently and must decode as different values.
    out.optionalString(std::string());
    out.optionalString("de");
    out.u64(0x0123456789ABCDEFull);
    out.u32(7);
    out.boolean(true);

    Reader in = readerOf(out);
    EXPECT_EQ(in.string(), "Grüße, 世界");
    const auto readBytes = in.bytes();
    EXPECT_EQ(std::vector<std::uint8_t>(readBytes.begin(), readBytes.end()), bytes);
    EXPECT_EQ(in.floats(), samples);
    EXPECT_EQ(in.optionalString(), std::nullopt);
    EXPECT_EQ(in.optionalString(), std::optional<std::string>(""));
    EXPECT_EQ(in.optionalString(), std::optional<std::string>("de"));
    EXPECT_EQ(in.u64(), 0x0123456789ABCDEFull);
    EXPECT_EQ(in.u32(), 7u);
    EXPECT_TRUE(in.boolean());
    // Every byte is used up, so the reads matched the writes exactly.
    EXPECT_TRUE(in.atEnd());
}

TEST(WireFormat, LayoutIsLengthThenBytes)
{
    Writer out;
    out.string("ab");
    out.optionalString("c");
    out.floats(std::vector<float>{1.0f});
    // The expected bytes fix the layout exactly: a count before the string and before the float
    // list, and an extra flag byte before the optional string's count.
    const std::vector<std::uint8_t> expected{2, 0, 0, 0, 'a', 'b', 1, 1, 0, 0, 0, 'c', 1, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(out.data(), expected);
}

TEST(WireFormat, TruncatedOrOverlongInputIsRefused)
{
    Writer out;
    out.string("hello");
    out.floats(std::vector<float>{1, 2, 3});
    const std::vector<std::uint8_t> whole = out.data();
    // Every cut inside the message is caught, never read past the end.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        Reader in(std::span(whole.data(), cut));
        EXPECT_THROW(
            {
                in.string();
                in.floats();
            },
            MalformedMessage)
            << "cut at " << cut;
    }
    std::vector<std::uint8_t> extra = whole;
    extra.push_back(0);
    Reader in(extra);
    in.string();
    in.floats();
    // A trailing byte does not disturb the reads themselves; only expectEnd() notices it.
    EXPECT_THROW(in.expectEnd(), MalformedMessage);
}

TEST(WireFormat, CountLargerThanDataIsRefused)
{
    // The leading count claims far more data than the two bytes that follow, and both readers
    // refuse it instead of reading past the end.
    const std::vector<std::uint8_t> lying{0xFF, 0xFF, 0xFF, 0x7F, 1, 2};
    EXPECT_THROW(Reader(lying).floats(), MalformedMessage);
    EXPECT_THROW(Reader(lying).string(), MalformedMessage);
    const std::vector<std::uint8_t> badFlag{2};
    // A flag byte of 2 is neither value the writer uses, so it is refused instead of read as
    // present.
    EXPECT_THROW(Reader(badFlag).optionalString(), MalformedMessage);
}

TEST(WorkerMessages, RequestsRoundTrip)
{
    const std::vector<TranscriptionWorkerRequest> requests{
        InitializeRequest{QStringLiteral("/m/standard.bin"), QStringLiteral("/lib/vad.bin")},
        TranscribeRequest{QStringLiteral("/r/recording_1_pcm16.wav"), QStringLiteral("de")},
        TranscribeRequest{QStringLiteral("/r/ü.wav"), std::nullopt},
        DisposeRequest{},
    };
    for (const auto &request : requests) {
        // index() compares which variant alternative came back; the field checks below then run
        // only for the kinds that carry data.
        const auto decoded = workerprotocol::decodeRequest(workerprotocol::encodeRequest(request));
        ASSERT_EQ(decoded.index(), request.index());
        if (const auto *init = std::get_if<InitializeRequest>(&request)) {
            EXPECT_EQ(std::get<InitializeRequest>(decoded).modelPath, init->modelPath);
            EXPECT_EQ(std::get<InitializeRequest>(decoded).vadModelPath, init->vadModelPath);
        }
        if (const auto *transcribe = std::get_if<TranscribeRequest>(&request)) {
            EXPECT_EQ(std::get<TranscribeRequest>(decoded).audioPath, transcribe->audioPath);
            EXPECT_EQ(std::get<TranscribeRequest>(decoded).language, transcribe->language);
        }
    }
}

TEST(WorkerMessages, ResponsesRoundTrip)
{
    // The empty QString and the nullopt text are both kept, so an empty transcript stays apart
    // from a missing one.
    const std::vector<TranscriptionWorkerResponse> responses{
        WorkerReadyResponse{},
        InitializedResponse{true, std::nullopt},
        InitializedResponse{false, QStringLiteral("Exception: Model file not found at: /x")},
        TranscriptionResponse{QStringLiteral("Hallo Welt"), std::nullopt},
        TranscriptionResponse{QString(), std::nullopt},
        TranscriptionResponse{std::nullopt, QStringLiteral("Exception: failed")},
        DisposedResponse{},
        ErrorResponse{QStringLiteral("Exception: boom")},
    };
    for (const auto &response : responses) {
        const auto decoded = workerprotocol::decodeResponse(workerprotocol::encodeResponse(response));
        ASSERT_EQ(decoded.index(), response.index());
        if (const auto *init = std::get_if<InitializedResponse>(&response)) {
            EXPECT_EQ(std::get<InitializedResponse>(decoded).success, init->success);
            EXPECT_EQ(std::get<InitializedResponse>(decoded).error, init->error);
        }
        if (const auto *text = std::get_if<TranscriptionResponse>(&response)) {
            EXPECT_EQ(std::get<TranscriptionResponse>(decoded).text, text->text);
            EXPECT_EQ(std::get<TranscriptionResponse>(decoded).error, text->error);
        }
        if (const auto *error = std::get_if<ErrorResponse>(&response)) {
            EXPECT_EQ(std::get<ErrorResponse>(decoded).error, error->error);
        }
    }
    // A single stray byte as a response and an empty request are both refused.
    EXPECT_THROW(workerprotocol::decodeResponse(QByteArray("\x63", 1)), MalformedMessage);
    EXPECT_THROW(workerprotocol::decodeRequest(QByteArray()), MalformedMessage);
}

TEST(WorkerMessages, FramesAreTakenOnlyWhenComplete)
{
    const QByteArray first = workerprotocol::frame("one");
    const QByteArray second = workerprotocol::frame("second");
    const QByteArray stream = first + second;
    QByteArray buffer;
    QList<QByteArray> taken;
    // Fed one byte at a time, as a pipe may deliver it.
    for (char byte : stream) {
        buffer.append(byte);
        // The inner loop takes every complete frame the buffer holds and leaves a partial one in
        // place until more bytes arrive.
        while (auto payload = workerprotocol::takeFrame(buffer))
            taken << *payload;
    }
    EXPECT_EQ(taken, (QList<QByteArray>{"one", "second"}));
    // Taken frames are removed from the buffer, so nothing is left once both messages are read.
    EXPECT_TRUE(buffer.isEmpty());

    QByteArray oversized(4, '\xFF');
    // An all-0xFF header is refused outright instead of being held as an incomplete frame.
    EXPECT_THROW(workerprotocol::takeFrame(oversized), MalformedMessage);
}

}
