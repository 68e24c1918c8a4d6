#pragma once

#include "platform/exception.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

namespace platform {

// The keyring is locked or no secret service answers. Callers tell this apart
// from "not found" (an absent value) and from other failures.
class SecretStoreUnavailableException : public Exception
{
public:
    using Exception::Exception;
};

// This app's items in the system secret store. Never falls back to plain text.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
    virtual QCoro::Task<QMap<QString, QString>> readAll() = 0;
    virtual QCoro::Task<> removeAll() = 0;

    // The shared store: the system keyring unless a test set another.
    static SecretStore &instance();
    static void setInstance(std::unique_ptr<SecretStore> store);
};

// Keeps secrets in memory only; for tests and engines that must not touch the
// keyring. `setLocked(true)` makes every operation fail as a locked keyring does.
class MemorySecretStore final : public SecretStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<QMap<QString, QString>> readAll() override;
    QCoro::Task<> removeAll() override;

    void setLocked(bool locked) { m_locked = locked; }
    const QMap<QString, QString> &items() const { return m_items; }

private:
    void throwIfLocked() const;

    QMap<QString, QString> m_items;
    bool m_locked = false;
};

// The system keyring factory; defined by the platform backend.
std::unique_ptr<SecretStore> makeSystemSecretStore();

}
