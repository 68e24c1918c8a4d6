/*
 * Wraps the loaded engine library. open loads it and resolves the dispatcher, result-freeing and
 * content-hash exports, and fails when any of them is missing. call passes encoded arguments to
 * the dispatcher and returns an EngineWireResult, which frees the library's buffer when destroyed.
 * A failed status becomes an EngineException carrying the text encoded in the answer. The engine
 * retain and release exports are resolved on first use and then cached.
 */
#include "app/transcription/local/engine_bindings_wire.h"

#include "app/transcription/local/engine_bindings_errors.h"
#include "engine/wire_format.h"

#include <QLibrary>

EngineWireResult::EngineWireResult(murmelo_whisper_result result, murmelo_whisper_free_result_fn free)
    : m_result(result), m_free(free)
{
}

EngineWireResult::EngineWireResult(EngineWireResult &&other) noexcept
    : m_result(other.m_result), m_free(other.m_free)
{
    // The moved-from result gets null data, so its destructor frees nothing and the buffer is
    // freed only once.
    other.m_result = {MURMELO_WHISPER_ERROR, nullptr, 0};
}

EngineWireResult::~EngineWireResult()
{
    // Null data means there is nothing to free, as after a move.
    if (m_result.data)
        m_free(m_result);
}

bool EngineWireResult::succeeded() const
{
    // Success also needs data, so an OK status without a buffer is handled as a failure; its empty
    // bytes then fail to read, and the default message stays.
    return m_result.status == MURMELO_WHISPER_OK && m_result.data;
}

std::span<const std::uint8_t> EngineWireResult::bytes() const
{
    return {m_result.data, static_cast<std::size_t>(m_result.length)};
}

std::shared_ptr<EngineBindingsWire> EngineBindingsWire::open(const QString &path)
{
    auto library = std::make_unique<QLibrary>(path);
    // Asks that the code stay mapped even if unload is called, so the exports and results from it
    // remain usable.
    library->setLoadHints(QLibrary::PreventUnloadHint);
    if (!library->load())
        throw Exception(library->errorString());
    // Built with new because the constructor is private, which make_shared cannot reach.
    std::shared_ptr<EngineBindingsWire> wire(new EngineBindingsWire(std::move(library)));
    wire->m_dispatch = reinterpret_cast<murmelo_whisper_dispatch_fn>(wire->resolve(murmelo::abi::dispatchSymbol));
    wire->m_freeResult = reinterpret_cast<murmelo_whisper_free_result_fn>(wire->resolve(murmelo::abi::freeResultSymbol));
    wire->m_contentHash = reinterpret_cast<murmelo_whisper_content_hash_fn>(wire->resolve(murmelo::abi::contentHashSymbol));
    return wire;
}

EngineBindingsWire::EngineBindingsWire(std::unique_ptr<QLibrary> library) : m_library(std::move(library)) {}

EngineBindingsWire::~EngineBindingsWire() = default;

QString EngineBindingsWire::fileName() const
{
    return m_library->fileName();
}

void *EngineBindingsWire::resolve(const char *symbol) const
{
    void *address = reinterpret_cast<void *>(m_library->resolve(symbol));
    if (!address)
        throw EngineBindingsStateError(QStringLiteral("The engine library %1 has no export %2")
                                           .arg(m_library->fileName(), QString::fromLatin1(symbol)));
    return address;
}

std::uint32_t EngineBindingsWire::contentHash() const
{
    return m_contentHash();
}

EngineWireResult EngineBindingsWire::call(std::int32_t functionId, std::span<const std::uint8_t> arguments) const
{
    // Wrapped at once so the buffer is freed on both paths, including the throw below.
    EngineWireResult result(m_dispatch(functionId, arguments.data(), arguments.size()), m_freeResult);
    if (result.succeeded())
        return result;
    QString text = QStringLiteral("The engine library failed without a message");
    try {
        murmelo::wire::Reader reader(result.bytes());
        // A failure answer carries one encoded string; when it cannot be read, the default text is
        // kept.
        text = QString::fromStdString(reader.string());
    } catch (const murmelo::wire::MalformedMessage &) {
    }
    throw EngineException(text);
}

murmelo_whisper_engine_refcount_fn EngineBindingsWire::refcountExport(murmelo_whisper_engine_refcount_fn &slot,
                                                                       const char *symbol)
{
    // Resolved only on first use, so a missing retain or release export throws
    // EngineBindingsStateError at that use rather than at open.
    if (!slot)
        slot = reinterpret_cast<murmelo_whisper_engine_refcount_fn>(resolve(symbol));
    return slot;
}

void EngineBindingsWire::retainEngine(std::uint64_t handle)
{
    refcountExport(m_retain, murmelo::abi::engineRetainSymbol)(handle);
}

void EngineBindingsWire::releaseEngine(std::uint64_t handle)
{
    refcountExport(m_release, murmelo::abi::engineReleaseSymbol)(handle);
}
