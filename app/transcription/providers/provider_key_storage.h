#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// The API key of each user provider, one keyring item "provider_api_key_<id>".
// Answers are cached in memory, the absence of a key too; a failed keyring read
// is not cached. One cache serves the whole process, so a key changed in the
// settings is seen by every window at once.
class ProviderKeyStorage
{
public:
    static QCoro::Task<std::optional<QString>> getApiKey(QString providerId);
    // Writes the item, then caches the key.
    static QCoro::Task<> setApiKey(QString providerId, QString key);
    // Deletes the item, then forgets the cached answer.
    static QCoro::Task<> deleteApiKey(QString providerId);

    // Forgets every cached answer (tests, and a switch of the secret store).
    static void clearCache();
};
