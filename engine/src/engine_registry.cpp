/*
 * Keeps loaded speech backends in a mutex-guarded map from handle to backend and reference count.
 * Handles come from a counter starting at 1 and are never handed out twice, so 0 never names an
 * engine. find throws for an unknown handle, while retain and release silently ignore one. An
 * entry is erased when release brings its count to zero.
 */
#include "engine_registry.h"

namespace murmelo::engine {

EngineRegistry &EngineRegistry::instance()
{
    static EngineRegistry registry;
    return registry;
}

std::uint64_t EngineRegistry::add(std::shared_ptr<SpeechBackend> backend)
{
    std::lock_guard lock(m_mutex);
    const std::uint64_t handle = m_next++;
    m_entries.emplace(handle, Entry{std::move(backend)});
    return handle;
}

std::shared_ptr<SpeechBackend> EngineRegistry::find(std::uint64_t handle) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(handle);
    if (it == m_entries.end())
        throw EngineFailure("Invalid engine handle: " + std::to_string(handle));
    return it->second.backend;
}

void EngineRegistry::retain(std::uint64_t handle)
{
    std::lock_guard lock(m_mutex);
    if (const auto it = m_entries.find(handle); it != m_entries.end())
        ++it->second.references;
}

void EngineRegistry::release(std::uint64_t handle)
{
    std::shared_ptr<SpeechBackend> last;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(handle);
        if (it == m_entries.end())
            return;
        if (--it->second.references == 0) {
            // Moving the backend out keeps it alive past the erase, until last goes out of scope.
            last = std::move(it->second.backend);
            m_entries.erase(it);
        }
    }
    // The model is freed here, outside the lock.
}

}
