/*
 * Points the transcription providers at paths of the fake HTTP server and replaces the
 * process-wide secret store with an in-memory one while the object lives. The destructor restores
 * the default provider URLs, clears the key cache again and unsets the store. Copying is deleted
 * so that only one object undoes this setup.
 */
#pragma once

#include "app/transcription/providers/provider_key_storage.h"
#include "app/transcription/providers/provider_type.h"
#include "fakes/fake_http_server.h"
#include "platform/secret_store.h"

#include <memory>

namespace fakes {

// While it lives, the public provider services are paths of `server`
// ("/openai/v1", "/mistral/v1", "/deepgram/v1") and API keys live in memory.
class FakeProviderServices
{
public:
    explicit FakeProviderServices(const FakeHttpServer &server)
    {
        auto secrets = std::make_unique<platform::MemorySecretStore>();
        // The raw pointer is taken before ownership moves into SecretStore, so that `secrets()`
        // can still reach the store that tests put keys into.
        m_secrets = secrets.get();
        platform::SecretStore::setInstance(std::move(secrets));
        // The key cache is cleared after the store swap, so no key cached from an earlier store is
        // reused.
        ProviderKeyStorage::clearCache();
        setProviderBaseUrls(
            {server.baseUrl() + "/openai/v1", server.baseUrl() + "/mistral/v1", server.baseUrl() + "/deepgram/v1"});
    }
    ~FakeProviderServices()
    {
        setProviderBaseUrls(ProviderBaseUrls::buildDefaults());
        ProviderKeyStorage::clearCache();
        platform::SecretStore::setInstance(nullptr);
    }
    FakeProviderServices(const FakeProviderServices &) = delete;
    FakeProviderServices &operator=(const FakeProviderServices &) = delete;

    platform::MemorySecretStore *secrets() const { return m_secrets; }

private:
    platform::MemorySecretStore *m_secrets = nullptr;
};

}
