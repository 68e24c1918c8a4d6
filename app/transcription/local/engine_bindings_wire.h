#pragma once

#include "engine/murmelo_whisper_abi.h"

#include <QString>
#include <memory>
#include <span>
#include <vector>

class QLibrary;

// The engine library's answer, handed back to the library when dropped.
class EngineWireResult
{
public:
    EngineWireResult(murmelo_whisper_result result, murmelo_whisper_free_result_fn free);
    EngineWireResult(EngineWireResult &&other) noexcept;
    EngineWireResult(const EngineWireResult &) = delete;
    EngineWireResult &operator=(const EngineWireResult &) = delete;
    ~EngineWireResult();

    bool succeeded() const;
    std::span<const std::uint8_t> bytes() const;

private:
    murmelo_whisper_result m_result;
    murmelo_whisper_free_result_fn m_free;
};

// The library's exports, looked up by name. The library stays loaded for the
// life of the process: engine threads may outlive any object here.
class EngineBindingsWire
{
public:
    // Opens the library at `path` (a bare file name goes through the system's
    // search) and looks up its dispatcher and content hash.
    static std::shared_ptr<EngineBindingsWire> open(const QString &path);
    ~EngineBindingsWire();

    QString fileName() const;
    std::uint32_t contentHash() const;
    // The result bytes; a failure of the library is thrown as EngineException.
    EngineWireResult call(std::int32_t functionId, std::span<const std::uint8_t> arguments) const;
    void retainEngine(std::uint64_t handle);
    void releaseEngine(std::uint64_t handle);

private:
    explicit EngineBindingsWire(std::unique_ptr<QLibrary> library);
    void *resolve(const char *symbol) const;
    murmelo_whisper_engine_refcount_fn refcountExport(murmelo_whisper_engine_refcount_fn &slot, const char *symbol);

    std::unique_ptr<QLibrary> m_library;
    murmelo_whisper_dispatch_fn m_dispatch = nullptr;
    murmelo_whisper_free_result_fn m_freeResult = nullptr;
    murmelo_whisper_content_hash_fn m_contentHash = nullptr;
    murmelo_whisper_engine_refcount_fn m_retain = nullptr;
    murmelo_whisper_engine_refcount_fn m_release = nullptr;
};
