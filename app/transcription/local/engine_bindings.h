#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

class EngineBindingsApi;
class EngineBindingsApiImpl;
class EngineBindingsWire;

// The bindings to the on-device engine library: one set per worker process,
// set up once by init and used through api().
class EngineBindings
{
public:
    static constexpr const char *libraryFileName = "libmurmelo_whisper.so";
    // Names the folder holding the library, or the library file itself.
    static constexpr const char *overrideVariable = "MURMELO_WHISPER_LIBRARY";

    // The worker's own bindings.
    static EngineBindings &instance();

    EngineBindings();
    ~EngineBindings();

    // Loads the library at `libraryPath`, or the first found by librarySearchOrder,
    // and checks its content hash. A second init is a state error.
    void init(std::optional<QString> libraryPath = std::nullopt);
    bool isInitialized() const;
    // A state error before init.
    EngineBindingsApi &api() const;

    static std::uint32_t expectedContentHash();
    // Where init looks without a given library: the override (a folder or a
    // file, used when it exists), else the development build folder under the
    // working directory (when it exists), then the system's library search.
    static QStringList librarySearchOrder(const QString &overrideValue, const QString &workingDirectory);

private:
    std::shared_ptr<EngineBindingsWire> m_wire;
    std::shared_ptr<EngineBindingsApiImpl> m_api;
};
