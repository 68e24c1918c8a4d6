#pragma once

// The library is built with hidden symbols; only the boundary is exported.
#define MURMELO_WHISPER_EXPORT extern "C" __attribute__((visibility("default")))
