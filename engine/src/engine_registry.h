#pragma once

#include "speech_backend.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace murmelo::engine {

// Engines handed out as numbers: the app never sees a pointer, and a stale or
// made-up handle is a failure, not a crash.
class EngineRegistry
{
public:
    static EngineRegistry &instance();

    // The new handle holds one reference.
    std::uint64_t add(std::shared_ptr<SpeechBackend> backend);
    // Throws EngineFailure for an unknown handle.
    std::shared_ptr<SpeechBackend> find(std::uint64_t handle) const;
    void retain(std::uint64_t handle);
    void release(std::uint64_t handle);

private:
    struct Entry
    {
        std::shared_ptr<SpeechBackend> backend;
        std::uint64_t references = 1;
    };

    mutable std::mutex m_mutex;
    std::unordered_map<std::uint64_t, Entry> m_entries;
    std::uint64_t m_next = 1;
};

}
