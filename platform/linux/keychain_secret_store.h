#pragma once

#include "platform/secret_store.h"

#include <QStringList>

namespace platform {

// This app's items in the Secret Service (or the desktop's keyring) through
// QtKeychain, never in plain text. QtKeychain cannot list items, so the keys we
// wrote are kept in one extra keyring item, the index, which holds only names.
class KeychainSecretStore final : public SecretStore
{
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Murmelo"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<QMap<QString, QString>> readAll() override;
    QCoro::Task<> removeAll() override;

    // The name of the index item; refused as an item key.
    static QString indexKey();

private:
    QCoro::Task<std::optional<QString>> readItem(QString key);
    QCoro::Task<> writeItem(QString key, QString value);
    QCoro::Task<> removeItem(QString key);
    QCoro::Task<> loadIndex();
    QCoro::Task<> storeIndex();

    QString m_service;
    std::optional<QStringList> m_index;
};

}
