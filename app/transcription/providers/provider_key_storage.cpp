/*
 * Keeps each provider's key in the secret store under a prefixed item. Every answer is remembered
 * in a process-wide hash, so repeated reads skip the store.
 */
#include "app/transcription/providers/provider_key_storage.h"

#include "platform/secret_store.h"

#include <QHash>

namespace {

QHash<QString, std::optional<QString>> &cache()
{
    static QHash<QString, std::optional<QString>> keys;
    return keys;
}

QString itemKey(const QString &providerId)
{
    return QStringLiteral("provider_api_key_") + providerId;
}

}

QCoro::Task<std::optional<QString>> ProviderKeyStorage::getApiKey(QString providerId)
{
    // A cached none counts as an answer too, so the store is asked about a keyless provider only
    // once, until the cache is cleared or the key is set.
    const auto cached = cache().constFind(providerId);
    if (cached != cache().constEnd())
        co_return *cached;
    const QString item = itemKey(providerId);
    std::optional<QString> key = co_await platform::SecretStore::instance().read(item);
    cache().insert(providerId, key);
    co_return key;
}

QCoro::Task<> ProviderKeyStorage::setApiKey(QString providerId, QString key)
{
    const QString item = itemKey(providerId);
    co_await platform::SecretStore::instance().write(item, key);
    // The cache changes only after the write returns; if the write throws, the old cached answer
    // stays.
    cache().insert(providerId, key);
}

QCoro::Task<> ProviderKeyStorage::deleteApiKey(QString providerId)
{
    const QString item = itemKey(providerId);
    co_await platform::SecretStore::instance().remove(item);
    cache().remove(providerId);
}

void ProviderKeyStorage::clearCache()
{
    cache().clear();
}
