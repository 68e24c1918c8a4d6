#pragma once

#include "platform/secret_store.h"

// A memory secret store that counts the reads reaching it, to see the cache.
class CountingSecretStore final : public platform::SecretStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++reads;
        return inner.read(key);
    }
    QCoro::Task<> write(QString key, QString value) override { return inner.write(key, value); }
    QCoro::Task<> remove(QString key) override { return inner.remove(key); }
    QCoro::Task<QMap<QString, QString>> readAll() override { return inner.readAll(); }
    QCoro::Task<> removeAll() override { return inner.removeAll(); }

    platform::MemorySecretStore inner;
    int reads = 0;
};
