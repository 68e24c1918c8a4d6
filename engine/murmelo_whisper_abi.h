#pragma once

// The boundary between the app and the on-device engine library. Both sides
// are built against this header: the app finds the exports by these names,
// calls the dispatcher with a function id and serialised arguments (see
// wire_format.h), and compares the library's content hash with its own, so a
// library built for another interface is refused instead of misread.

#include <cstdint>
#include <string_view>

extern "C" {

enum murmelo_whisper_function : std::int32_t {
    MURMELO_WHISPER_TRANSCRIBE_AUDIO = 2,
    MURMELO_WHISPER_CONVERT_AUDIO_BYTES_TO_SAMPLES = 3,
    MURMELO_WHISPER_CREATE_ENGINE = 4,
};

enum murmelo_whisper_status : std::int32_t {
    MURMELO_WHISPER_OK = 0,
    // The payload is the failure's text, serialised as a string.
    MURMELO_WHISPER_ERROR = 1,
};

// A result owned by the library until it is handed back to murmelo_whisper_free_result.
struct murmelo_whisper_result
{
    std::int32_t status;
    std::uint8_t *data;
    std::uint64_t length;
};

using murmelo_whisper_dispatch_fn = murmelo_whisper_result (*)(std::int32_t function_id,
                                                               const std::uint8_t *arguments,
                                                               std::uint64_t length);
using murmelo_whisper_free_result_fn = void (*)(murmelo_whisper_result result);
using murmelo_whisper_content_hash_fn = std::uint32_t (*)();
// Reference counts of an engine handle; a new engine starts with one reference.
using murmelo_whisper_engine_refcount_fn = void (*)(std::uint64_t handle);
}

namespace murmelo::abi {

inline constexpr const char *dispatchSymbol = "murmelo_whisper_dispatch_sync";
inline constexpr const char *freeResultSymbol = "murmelo_whisper_free_result";
inline constexpr const char *contentHashSymbol = "murmelo_whisper_content_hash";
inline constexpr const char *engineRetainSymbol = "murmelo_whisper_engine_retain";
inline constexpr const char *engineReleaseSymbol = "murmelo_whisper_engine_release";

// The interface in words; any change to it changes the hash on both sides.
inline constexpr std::string_view interfaceDescription =
    "murmelo_whisper/1;"
    "2 transcribeAudio(engine u64, samples f32list, language optional string) -> string;"
    "3 convertAudioBytesToSamples(wav bytes) -> f32list;"
    "4 createWhisperEngine(model string, vad string) -> engine u64 + size u32;"
    "error -> string";

constexpr std::uint32_t fnv1a(std::string_view text)
{
    std::uint32_t hash = 2166136261u;
    for (char c : text) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

inline constexpr std::uint32_t contentHash = fnv1a(interfaceDescription);

}
