#pragma once

#include "app/account/api_service.h"
#include "app/account/auth_token_manager.h"
#include "app/account/browser_sign_in_session.h"
#include "app/support/service_clock.h"
#include "app/account/token_refresh_service.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_http_server.h"
#include "platform/detached.h"
#include "platform/secret_store.h"
#include "support/coro.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>

// A fresh account world per test: an in-memory keyring, a fake clock, the
// back-end and cloud service on one fake server, and no state left from the
// test before.
class AccountTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto store = std::make_unique<platform::MemorySecretStore>();
        keyring = store.get();
        platform::SecretStore::setInstance(std::move(store));
        setServiceClock(&clock);
        resetAccountState();
        ApiService::setDefaultBaseUrl(server.baseUrl());
        TokenRefreshService::setBackendUrl(server.baseUrl());
        TokenRefreshService::setHostLookup([](QString) -> QCoro::Task<bool> { co_return true; });
        BrowserSignInSession::setUrlOpener([this](const QUrl &url) {
            openedUrls.append(url);
            return true;
        });
    }

    void TearDown() override
    {
        resetAccountState();
        BrowserSignInSession::cancel();
        BrowserSignInSession::setUrlOpener(nullptr);
        TokenRefreshService::setHostLookup(nullptr);
        setServiceClock(nullptr);
        platform::SecretStore::setInstance(std::make_unique<platform::MemorySecretStore>());
        // A refresh still under way belongs to this test's sign-in: signed out,
        // it stops rather than retry against the next test's server.
        runTask(AuthTokenManager::clearTokens());
    }

    static void resetAccountState()
    {
        TokenRefreshService::stopAutoRefresh();
        TokenRefreshService::onLoginRequired = nullptr;
        TokenRefreshService::refreshListeners.clear();
        ApiService::onUnauthorized = nullptr;
        ApiService::maxCredits.reset();
        ApiService::availableCredits.reset();
        ApiService::email.reset();
        ApiService::firstName.reset();
        ApiService::lastName.reset();
        ApiService::nextBillingDate.reset();
        ApiService::maxRecordingMinutes.reset();
        ApiService::minutesPerMonth.reset();
        AuthTokenManager::forgetMemoryCopy();
    }

    // Stores a signed-in state: tokens valid for the given seconds from now.
    void signIn(const QString &access, qint64 accessSeconds, const QString &refresh, qint64 refreshSeconds)
    {
        AuthTokenManager::TokenUpdate update;
        update.accessToken = access;
        update.accessTokenExpiresAt = clock.now().addSecs(accessSeconds);
        update.refreshToken = refresh;
        update.refreshTokenExpiresAt = clock.now().addSecs(refreshSeconds);
        runTask(AuthTokenManager::setTokens(update));
    }

    // An address where nobody listens: every request fails to connect.
    static QString closedPortUrl()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

    // The failure text of a task that has to end by itself, or "<still waiting>"
    // when it has not after 10 s.
    static QString failureOfEndingTask(QCoro::Task<> task)
    {
        auto text = std::make_shared<std::optional<QString>>();
        platform::startDetached(
            [](QCoro::Task<> inner, std::shared_ptr<std::optional<QString>> out) -> QCoro::Task<> {
                try {
                    co_await inner;
                    *out = QStringLiteral("<no failure>");
                } catch (const std::exception &error) {
                    *out = exceptionText(error);
                }
            }(std::move(task), text),
            QStringLiteral("Test task"));
        if (!QTest::qWaitFor([&] { return text->has_value(); }, 10000))
            return QStringLiteral("<still waiting>");
        return **text;
    }

    static QByteArray json(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }
    static QJsonObject bodyOf(const fakes::RecordedRequest &request)
    {
        return QJsonDocument::fromJson(request.body).object();
    }

    fakes::FakeClock clock;
    fakes::FakeHttpServer server;
    platform::MemorySecretStore *keyring = nullptr;
    QList<QUrl> openedUrls;
};
