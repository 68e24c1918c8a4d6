/*
 * Holds the process-wide SecretStore, which is created by makeSystemSecretStore on first use
 * unless setInstance has installed another.
 */
#include "platform/secret_store.h"

namespace platform {
namespace {

std::unique_ptr<SecretStore> &sharedInstance()
{
    static std::unique_ptr<SecretStore> instance;
    return instance;
}

}

SecretStore &SecretStore::instance()
{
    auto &shared = sharedInstance();
    if (!shared)
        shared = makeSystemSecretStore();
    return *shared;
}

void SecretStore::setInstance(std::unique_ptr<SecretStore> store)
{
    // Replacing the store destroys the previous one, so references taken from instance() before
    // this call dangle.
    sharedInstance() = std::move(store);
}

}
