/*
 * Keeps secrets in a map in memory, with a lock flag that each operation checks first, throwing
 * SecretStoreUnavailableException while it is set.
 */
#include "platform/secret_store.h"

namespace platform {

void MemorySecretStore::throwIfLocked() const
{
    if (m_locked)
        throw SecretStoreUnavailableException(QStringLiteral("The keyring is locked"));
}

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key)
{
    throwIfLocked();
    // An absent key answers nullopt rather than a value, so callers can tell "not found" apart
    // from a stored value.
    if (!m_items.contains(key))
        co_return std::nullopt;
    co_return m_items.value(key);
}

QCoro::Task<> MemorySecretStore::write(QString key, QString value)
{
    throwIfLocked();
    m_items.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecretStore::remove(QString key)
{
    throwIfLocked();
    // Removing an absent key is not an error.
    m_items.remove(key);
    co_return;
}

QCoro::Task<QMap<QString, QString>> MemorySecretStore::readAll()
{
    throwIfLocked();
    // Copied: QCoro moves from an lvalue handed to co_return.
    co_return QMap<QString, QString>(m_items);
}

QCoro::Task<> MemorySecretStore::removeAll()
{
    throwIfLocked();
    m_items.clear();
    co_return;
}

}
