#pragma once

#include "platform/exception.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

enum class ApiMethod { get, post, del };

// A request to the back-end that got an answer it could not use ("Status code
// is 503", "Authentication failed"). Carries the request address, and the
// status when the failure is one.
class ApiClientException : public Exception
{
public:
    ApiClientException(int status, QUrl url)
        : Exception(QStringLiteral("Status code is ") + QString::number(status)), m_url(std::move(url)), m_status(status)
    {
    }
    // A 401 that the token refresh and one repetition could not mend.
    static ApiClientException authenticationFailed(QUrl url)
    {
        return ApiClientException(QStringLiteral("Authentication failed"), std::move(url));
    }

    const QUrl &url() const { return m_url; }
    std::optional<int> status() const { return m_status; }
    // The back-end refused the credentials.
    bool isRefusal() const { return !m_status || *m_status == 401; }
    // The back-end answered but could not serve (a 5xx status).
    bool isServerFailure() const { return m_status && *m_status >= 500; }
    QString text() const override
    {
        return textWithoutAddress() + QStringLiteral(", uri=") + m_url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    }
    // The text for what the user reads: the address is ours, not theirs.
    QString textWithoutAddress() const { return QStringLiteral("ClientException: ") + message(); }

private:
    ApiClientException(QString message, QUrl url) : Exception(std::move(message)), m_url(std::move(url)) {}

    QUrl m_url;
    std::optional<int> m_status;
};

// The client of the back-end's REST interface, and the account figures it last
// reported. A client is made wherever a request is needed.
class ApiService
{
public:
    explicit ApiService(QString baseUrl = defaultBaseUrl());

    const QString &baseUrl() const { return m_baseUrl; }

    // "User-Agent" and "Content-Type"; the cloud transcription client sends the same User-Agent.
    static QMap<QString, QString> headers();
    static QString userAgent();
    // `headers` plus "Authorization: Bearer <access token>" when a token is stored.
    static QCoro::Task<QMap<QString, QString>> headersWithAuth();

    QCoro::Task<QJsonObject> makeRequestJson(ApiMethod method, QString path, QJsonValue body = QJsonValue::Null,
                                             bool useAuth = false);

    QCoro::Task<QJsonObject> refreshAccessToken(QString refreshToken);
    QCoro::Task<QJsonObject> refreshRefreshToken(QString refreshToken, QString deviceInfo);
    QCoro::Task<QJsonObject> validateAccessToken();
    QCoro::Task<QJsonObject> exchangeOAuthCode(QString code, QString tempToken);
    QCoro::Task<QJsonObject> getUserInfo();
    QCoro::Task<QJsonObject> deleteAccount();

    // Signs out locally: revokes the refresh token when one is stored (its failure
    // is only logged), clears the 401 hook, the token store and the account figures.
    // A secret store that cannot be read or cleared fails it after all that is done.
    static QCoro::Task<> logout();
    static QCoro::Task<> refreshCreditsIfLoggedIn();
    // Stores the text values of a sign-in reply ("email", "max_credits", ...).
    static void saveUserInfoToApiService(const QJsonObject &info);

    // Run on a 401 of an authenticated request before it is repeated once.
    static std::function<QCoro::Task<>()> onUnauthorized;

    // The account figures; empty until the back-end reports them and after logout.
    static std::optional<qint64> maxCredits;
    static std::optional<qint64> availableCredits;
    static std::optional<QString> email;
    static std::optional<QString> firstName;
    static std::optional<QString> lastName;
    static std::optional<qint64> nextBillingDate;
    static std::optional<qint64> maxRecordingMinutes;
    static std::optional<qint64> minutesPerMonth;

    static QString defaultBaseUrl();
    // Where clients made without an address send their requests; tests point it at a fake.
    static void setDefaultBaseUrl(QString baseUrl);
    // How long one request may take before it fails as timed out (each 503
    // repetition has its own); tests shorten it.
    static std::chrono::milliseconds requestTimeout();
    static void setRequestTimeout(std::chrono::milliseconds timeout);

private:
    QCoro::Task<QJsonObject> makeRequestWithRetry(ApiMethod method, QString path, QJsonValue body, bool useAuth,
                                                  bool isRetry);
    QCoro::Task<> revokeRefreshToken(QString refreshToken);

    QString m_baseUrl;
};
