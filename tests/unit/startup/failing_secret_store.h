#pragma once

#include "platform/secret_store.h"

// An in-memory secret store that fails its Nth write (counting from 1) and
// counts every call, to show what a half-done rewrite leaves behind.
class FailingSecretStore final : public platform::SecretStore
{
public:
    explicit FailingSecretStore(QMap<QString, QString> items, int failingWrite = 0)
        : m_items(std::move(items)), m_failingWrite(failingWrite)
    {
    }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (!m_items.contains(key))
            co_return std::nullopt;
        co_return m_items.value(key);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        if (++m_writes == m_failingWrite)
            throw platform::SecretStoreUnavailableException(QStringLiteral("write failed"));
        m_items.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        ++m_removes;
        m_items.remove(key);
        co_return;
    }
    QCoro::Task<QMap<QString, QString>> readAll() override
    {
        ++m_readAlls;
        QMap<QString, QString> copy = m_items; // co_return of a member would move it out
        co_return copy;
    }
    QCoro::Task<> removeAll() override
    {
        ++m_removes;
        m_items.clear();
        co_return;
    }

    const QMap<QString, QString> &items() const { return m_items; }
    int writes() const { return m_writes; }
    int removes() const { return m_removes; }
    int readAlls() const { return m_readAlls; }

private:
    QMap<QString, QString> m_items;
    int m_failingWrite;
    int m_writes = 0;
    int m_removes = 0;
    int m_readAlls = 0;
};
