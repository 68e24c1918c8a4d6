#include "engine/murmelo_whisper_abi.h"
#include "exports.h"

// A test build reports another hash on purpose, to prove that the app refuses it.
#ifdef MURMELO_WHISPER_REPORTED_HASH
static_assert(MURMELO_WHISPER_REPORTED_HASH != murmelo::abi::contentHash);
#define MURMELO_WHISPER_HASH MURMELO_WHISPER_REPORTED_HASH
#else
#define MURMELO_WHISPER_HASH murmelo::abi::contentHash
#endif

MURMELO_WHISPER_EXPORT std::uint32_t murmelo_whisper_content_hash()
{
    return MURMELO_WHISPER_HASH;
}
