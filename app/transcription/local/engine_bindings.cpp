/*
 * Loads the on-device engine library once per process and exposes its operations. init picks the
 * candidate paths and opens the first that loads. It then checks the library's content hash
 * against the one compiled into the bindings. Only after that does it store the wire and an API
 * object over it, and api() refuses any call before then. An init that throws leaves the bindings
 * uninitialized, so it can be tried again.
 */
#include "app/transcription/local/engine_bindings.h"

#include "app/transcription/local/engine_bindings_api.h"
#include "app/transcription/local/engine_bindings_errors.h"
#include "app/transcription/local/engine_bindings_wire.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString hex(std::uint32_t value)
{
    return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0'));
}

std::shared_ptr<EngineBindingsWire> openFirst(const QStringList &candidates)
{
    QString lastFailure;
    for (const QString &candidate : candidates) {
        try {
            // The first candidate that loads wins, and the later ones are not tried.
            return EngineBindingsWire::open(candidate);
        } catch (const Exception &error) {
            // Only the last failure's message is kept for the final error.
            lastFailure = error.message();
        }
    }
    throw Exception(QStringLiteral("Failed to load the engine library (tried %1): %2")
                        .arg(candidates.join(QStringLiteral(", ")), lastFailure));
}

}

EngineBindings &EngineBindings::instance()
{
    static EngineBindings bindings;
    return bindings;
}

EngineBindings::EngineBindings() = default;
EngineBindings::~EngineBindings() = default;

std::uint32_t EngineBindings::expectedContentHash()
{
    return murmelo::abi::contentHash;
}

QStringList EngineBindings::librarySearchOrder(const QString &overrideValue, const QString &workingDirectory)
{
    const QString fileName = QString::fromLatin1(libraryFileName);
    QStringList order;
    if (!overrideValue.isEmpty()) {
        // An override naming a folder is joined with the library file name. An override naming no
        // existing file is dropped, which leaves only the bare file name.
        const QString named = QFileInfo(overrideValue).isDir() ? QDir(overrideValue).filePath(fileName) : overrideValue;
        if (QFileInfo(named).isFile())
            order << named;
    } else {
        // The development build folder is looked at only when no override is set.
        const QString development = QDir(workingDirectory).filePath(QStringLiteral("build/lib/murmelo/") + fileName);
        if (QFileInfo(development).isFile())
            order << development;
    }
    // Always last: the bare file name leaves the search to the system's library paths.
    order << fileName;
    return order;
}

void EngineBindings::init(std::optional<QString> libraryPath)
{
    if (isInitialized())
        throw EngineBindingsStateError(QStringLiteral("Engine bindings are already initialized"));

    // A given path is the only candidate, with no fallback to the search order.
    std::shared_ptr<EngineBindingsWire> wire =
        libraryPath ? openFirst({*libraryPath})
                    : openFirst(librarySearchOrder(qEnvironmentVariable(overrideVariable), QDir::currentPath()));

    const std::uint32_t reported = wire->contentHash();
    // Checked before anything is stored, so a library with a mismatched hash never becomes the
    // active one.
    if (reported != expectedContentHash())
        throw EngineBindingsStateError(
            QStringLiteral("Content hash mismatch: the bindings expect %1 but %2 reports %3; the bindings and the "
                           "engine library are out of sync")
                .arg(hex(expectedContentHash()), wire->fileName(), hex(reported)));

    m_wire = std::move(wire);
    m_api = std::make_shared<EngineBindingsApiImpl>(m_wire);
}

bool EngineBindings::isInitialized() const
{
    // m_api is set as the last step of a successful init, so it marks a finished init.
    return m_api != nullptr;
}

EngineBindingsApi &EngineBindings::api() const
{
    if (!m_api)
        throw EngineBindingsStateError(QStringLiteral("Engine bindings are not initialized; call init first"));
    return *m_api;
}
