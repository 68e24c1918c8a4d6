/*
 * Shared fixture for provider tests. SetUp builds fake provider services around the local fake
 * HTTP server and exposes their in-memory secret store; TearDown releases them. make stores the
 * fixed key under the provider's id and then asks the factory for an instance, while
 * testConnection hands the key straight to the factory. provider and model build records whose ids
 * tie the model to the provider. audioFile writes bytes into a temporary folder that lives as long
 * as the fixture.
 */
#pragma once

#include "app/transcription/providers/provider.h"
#include "app/transcription/providers/provider_model.h"
#include "app/transcription/providers/provider_factory.h"
#include "app/transcription/providers/provider_key_storage.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_provider_services.h"
#include "platform/secret_store.h"
#include "support/coro.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A fake provider service: the public base addresses point at a local server,
// and a recording file waits in a temporary folder.
class ProviderServiceTest : public ::testing::Test
{
protected:
    // The one key every provider in these tests uses: make stores it and testConnection passes it
    // directly, so tests can look for this exact value.
    static constexpr const char *apiKey = "sk-test-SECRET-0123456789";

    void SetUp() override
    {
        m_services = std::make_unique<fakes::FakeProviderServices>(server);
        secretStore = m_services->secrets();
    }
    void TearDown() override { m_services.reset(); }

    // A provider object made by the factory from a stored key.
    std::unique_ptr<TranscriptionProvider> make(const Provider &p, const QString &modelId = "whisper-1")
    {
        // The key must be stored under p.id before create runs, because the factory builds the
        // provider from a stored key.
        runTask(ProviderKeyStorage::setApiKey(p.id, apiKey));
        auto instance = runTask(TranscriptionProviderFactory::create(model(modelId), p));
        // A null instance records a failure but is still returned, so callers must check it before
        // use.
        if (!instance)
            ADD_FAILURE() << "no provider made";
        return instance;
    }
    ConnectionTestResult testConnection(const Provider &p, const QString &modelId = "whisper-1")
    {
        return runTask(TranscriptionProviderFactory::testConnection(apiKey, model(modelId), p));
    }
    // An address on which nothing listens.
    static QString closedPortUrl();

    Provider provider(ProviderType type, std::optional<QString> endpoint = std::nullopt, bool mipOptOut = false) const
    {
        Provider p;
        p.id = "1741339200123";
        p.name = "Mine";
        p.type = type;
        p.endpoint = std::move(endpoint);
        p.mipOptOut = mipOptOut;
        p.createdAt = ProviderTimestamp::parse("2025-03-07T09:00:00.000");
        p.updatedAt = p.createdAt;
        return p;
    }
    static ProviderModel model(const QString &modelId)
    {
        ProviderModel m;
        m.id = "1741339200123_1";
        // Matches the id that provider() gives, so the model belongs to that provider.
        m.providerId = "1741339200123";
        m.name = "Model";
        m.modelId = modelId;
        m.createdAt = ProviderTimestamp::parse("2025-03-07T09:00:00.000");
        return m;
    }
    // A file with recognisable bytes under the given name.
    QString audioFile(const QString &name, const QByteArray &bytes = "RIFF-fake-audio-bytes")
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // A short write counts as a failure too; the path is returned either way.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            ADD_FAILURE() << "cannot write " << path.toStdString();
        return path;
    }

    fakes::FakeHttpServer server;
    platform::MemorySecretStore *secretStore = nullptr;

private:
    std::unique_ptr<fakes::FakeProviderServices> m_services;
    QTemporaryDir m_dir;
};
