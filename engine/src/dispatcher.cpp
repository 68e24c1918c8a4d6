/*
 * Implements the engine library's exported entry points. murmelo_whisper_dispatch_sync reads the
 * serialised arguments and routes the function id to one of three handlers. Each handler reads its
 * arguments from a Reader and writes its answer to a Writer. The written bytes are then copied
 * into a result that the caller hands back to murmelo_whisper_free_result. Every exception becomes
 * an error result carrying its text, so none crosses the C boundary, and engines live in
 * EngineRegistry, addressed by handle.
 */
#include "engine/murmelo_whisper_abi.h"
#include "engine/wire_format.h"
#include "engine_registry.h"
#include "exports.h"
#include "speech_backend.h"
#include "wav_decoder.h"

#include <algorithm>
#include <new>

namespace murmelo::engine {
namespace {

murmelo_whisper_result toResult(std::int32_t status, const std::vector<std::uint8_t> &payload)
{
    // Allocates at least one byte, so even an empty payload gets a buffer for free_result to
    // delete; a failed allocation gives an error result with no payload.
    auto *data = new (std::nothrow) std::uint8_t[std::max<std::size_t>(payload.size(), 1)];
    if (!data)
        return {MURMELO_WHISPER_ERROR, nullptr, 0};
    std::copy(payload.begin(), payload.end(), data);
    return {status, data, payload.size()};
}

murmelo_whisper_result failure(const std::string &text)
{
    wire::Writer out;
    out.string(text);
    return toResult(MURMELO_WHISPER_ERROR, out.data());
}

void createEngine(wire::Reader &in, wire::Writer &out)
{
    const std::string modelPath = in.string();
    const std::string vadModelPath = in.string();
    in.expectEnd();
    std::shared_ptr<SpeechBackend> backend = createSpeechBackend(modelPath, vadModelPath);
    // The memory figure is read before the backend is moved into the registry, and it follows the
    // handle in the answer.
    const std::uint32_t figure = backend->memoryFigure();
    out.u64(EngineRegistry::instance().add(std::move(backend)));
    out.u32(figure);
}

void convertAudioBytesToSamples(wire::Reader &in, wire::Writer &out)
{
    const auto bytes = in.bytes();
    in.expectEnd();
    const std::vector<float> samples = decodeWav(bytes);
    // Reserves a 32-bit word plus four bytes per sample before writing, so a long recording is
    // written without repeated growth.
    out.reserve(sizeof(std::uint32_t) + samples.size() * sizeof(float));
    out.floats(samples);
}

void transcribeAudio(wire::Reader &in, wire::Writer &out)
{
    const std::uint64_t handle = in.u64();
    const std::vector<float> samples = in.floats();
    const std::optional<std::string> language = in.optionalString();
    in.expectEnd();
    // The handle is looked up before the empty check, so an unknown handle is reported even when
    // no samples were sent.
    const auto backend = EngineRegistry::instance().find(handle);
    if (samples.empty())
        throw EngineFailure("No audio samples to transcribe");
    out.string(backend->transcribe(samples, language));
}

}
}

using namespace murmelo::engine;

MURMELO_WHISPER_EXPORT murmelo_whisper_result murmelo_whisper_dispatch_sync(std::int32_t function_id,
                                                                           const std::uint8_t *arguments,
                                                                           std::uint64_t length)
{
    try {
        murmelo::wire::Reader in(std::span(arguments, static_cast<std::size_t>(length)));
        murmelo::wire::Writer out;
        switch (function_id) {
        case MURMELO_WHISPER_CREATE_ENGINE:
            createEngine(in, out);
            break;
        case MURMELO_WHISPER_CONVERT_AUDIO_BYTES_TO_SAMPLES:
            convertAudioBytesToSamples(in, out);
            break;
        case MURMELO_WHISPER_TRANSCRIBE_AUDIO:
            transcribeAudio(in, out);
            break;
        default:
            return failure("Unknown function id: " + std::to_string(function_id));
        }
        return toResult(MURMELO_WHISPER_OK, out.data());
    } catch (const std::exception &error) {
        // EngineFailure and other standard exceptions return their what() text to the app as the
        // error payload.
        return failure(error.what());
    } catch (...) {
        return failure("Unknown engine failure");
    }
}

MURMELO_WHISPER_EXPORT void murmelo_whisper_free_result(murmelo_whisper_result result)
{
    // Frees the buffer that toResult allocated with new[]; an error result from a failed
    // allocation carries null, which delete[] accepts.
    delete[] result.data;
}

MURMELO_WHISPER_EXPORT void murmelo_whisper_engine_retain(std::uint64_t handle)
{
    EngineRegistry::instance().retain(handle);
}

MURMELO_WHISPER_EXPORT void murmelo_whisper_engine_release(std::uint64_t handle)
{
    EngineRegistry::instance().release(handle);
}
