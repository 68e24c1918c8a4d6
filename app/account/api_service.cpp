/*
 * Sends the app's JSON requests to the back-end and keeps the account figures that its replies
 * report in static fields shared by every client. A call such as getUserInfo goes through
 * makeRequestJson into makeRequestWithRetry. That method builds the headers, adding the stored
 * access token when asked, and repeats a 503 after a fixed list of delays. On a 401 it runs
 * onUnauthorized and repeats the request once. Token and user replies then feed storeCreditFields
 * or storeAccountFields, and logout undoes all of it: it revokes the refresh token, clears the
 * hook and the token store, and empties the figures.
 */
#include "app/account/api_service.h"

#include "app/account/auth_token_manager.h"
#include "app/crash_reports/crash_report_client.h"
#include "app/support/json_fields.h"
#include "app/startup/package_version.h"
#include "app/support/service_clock.h"
#include "build_config.h"
#include "platform/device_info.h"
#include "platform/http_client.h"
#include "platform/log.h"

#include <QJsonDocument>

using namespace std::chrono_literals;

// Set by code outside this file. makeRequestWithRetry calls it only when it is non-empty, and
// logout empties it so that a 401 after sign-out is not answered by a refresh.
std::function<QCoro::Task<>()> ApiService::onUnauthorized;
std::optional<qint64> ApiService::maxCredits;
std::optional<qint64> ApiService::availableCredits;
std::optional<QString> ApiService::email;
std::optional<QString> ApiService::firstName;
std::optional<QString> ApiService::lastName;
std::optional<qint64> ApiService::nextBillingDate;
std::optional<qint64> ApiService::maxRecordingMinutes;
std::optional<qint64> ApiService::minutesPerMonth;

namespace {

// A function-local static, built from the build setting on first call. setDefaultBaseUrl assigns
// into this same string, so every client made later without an address uses the new value.
QString &defaultBase()
{
    static QString base = QString::fromUtf8(buildconfig::backendUrl);
    return base;
}

// The back-end's requests are small JSON exchanges: a reply this late means it
// is not coming, and the start-up, a sign-in or a token refresh must not wait on it.
constexpr std::chrono::milliseconds defaultRequestTimeout = 15s;

// Works like defaultBase: one shared value that each request copies into its HttpRequest when the
// request is built, so a change affects only requests started afterwards.
std::chrono::milliseconds &currentRequestTimeout()
{
    static std::chrono::milliseconds timeout = defaultRequestTimeout;
    return timeout;
}

// Overwrites the field only when jsonfields::integer yields a value for the key. A missing key
// leaves the figure last reported in place rather than emptying it.
void storeInteger(const QJsonObject &reply, const char *key, std::optional<qint64> &field)
{
    if (const auto value = jsonfields::integer(reply, QString::fromLatin1(key)))
        field = value;
}

// The text counterpart of storeInteger, with the same rule: an absent value keeps the earlier one.
void storeText(const QJsonObject &reply, const char *key, std::optional<QString> &field)
{
    if (const auto value = jsonfields::text(reply, QString::fromLatin1(key)))
        field = value;
}

// The figures that the token refresh replies carry.
void storeCreditFields(const QJsonObject &reply)
{
    storeInteger(reply, "max_credits", ApiService::maxCredits);
    storeInteger(reply, "available_credits", ApiService::availableCredits);
    storeInteger(reply, "next_billing_date", ApiService::nextBillingDate);
}

// The full set, used for user-information replies; storeCreditFields covers only three of these
// figures.
void storeAccountFields(const QJsonObject &reply)
{
    storeInteger(reply, "max_credits", ApiService::maxCredits);
    storeInteger(reply, "available_credits", ApiService::availableCredits);
    storeText(reply, "email", ApiService::email);
    storeText(reply, "first_name", ApiService::firstName);
    storeText(reply, "last_name", ApiService::lastName);
    storeInteger(reply, "next_billing_date", ApiService::nextBillingDate);
    storeInteger(reply, "max_recording_minutes", ApiService::maxRecordingMinutes);
    storeInteger(reply, "minutes_per_month", ApiService::minutesPerMonth);
}

QByteArray methodName(ApiMethod method)
{
    switch (method) {
    case ApiMethod::get:
        return "GET";
    case ApiMethod::post:
        return "POST";
    case ApiMethod::del:
        return "DELETE";
    }
    // Reached only for a value outside the three enumerators, which is then sent as GET.
    return "GET";
}

QString errorText(std::exception_ptr error)
{
    return currentExceptionText(error);
}

}

ApiService::ApiService(QString baseUrl) : m_baseUrl(std::move(baseUrl)) {}

QString ApiService::defaultBaseUrl()
{
    return defaultBase();
}

void ApiService::setDefaultBaseUrl(QString baseUrl)
{
    defaultBase() = std::move(baseUrl);
}

std::chrono::milliseconds ApiService::requestTimeout()
{
    return currentRequestTimeout();
}

void ApiService::setRequestTimeout(std::chrono::milliseconds timeout)
{
    currentRequestTimeout() = timeout;
}

QString ApiService::userAgent()
{
    return QStringLiteral("Murmelo-") + platform::device::platformName() + QLatin1Char('/')
           + PackageVersion::cachedVersion.value_or(PackageVersion::unknownVersion);
}

QMap<QString, QString> ApiService::headers()
{
    return {
        {QStringLiteral("User-Agent"), userAgent()},
        {QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=UTF-8")},
    };
}

QCoro::Task<QMap<QString, QString>> ApiService::headersWithAuth()
{
    QMap<QString, QString> result = headers();
    const std::optional<QString> token = co_await AuthTokenManager::getAccessToken();
    // Without a token the back-end gets no Authorization header at all.
    if (token && !token->isEmpty())
        result.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
    co_return result;
}

QCoro::Task<QJsonObject> ApiService::makeRequestJson(ApiMethod method, QString path, QJsonValue body, bool useAuth)
{
    // Every public request starts here as a first attempt (isRetry false), so the 401 handling
    // below may repeat it once.
    return makeRequestWithRetry(method, std::move(path), std::move(body), useAuth, false);
}

QCoro::Task<QJsonObject> ApiService::makeRequestWithRetry(ApiMethod method, QString path, QJsonValue body,
                                                          bool useAuth, bool isRetry)
{
    const QUrl url = QUrl(m_baseUrl).resolved(QUrl(path));

    QMap<QString, QString> requestHeaders;
    // headersWithAuth awaits the token store, so with useAuth the request is built only after the
    // token is read. An empty or missing token leaves just the plain headers.
    if (useAuth)
        requestHeaders = co_await headersWithAuth();
    else
        requestHeaders = headers();

    platform::HttpRequest request;
    request.method = methodName(method);
    request.url = url;
    request.timeout = requestTimeout();
    for (auto it = requestHeaders.cbegin(); it != requestHeaders.cend(); ++it)
        request.setHeader(it.key().toUtf8(), it.value().toUtf8());
    // Only POST carries a body. A body that is not a JSON object, such as the Null default, is
    // sent as the text null; GET and DELETE send no body.
    if (method == ApiMethod::post) {
        request.body = body.isObject() ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                                       : QByteArrayLiteral("null");
    }

    platform::RetryPolicy policy;
    // The waits between repetitions, each half again as long as the one before. Only a 503 status
    // is repeated this way; a 401 or any other error is not.
    policy.delays = {500ms, 750ms, 1125ms};
    policy.retryOnResponse = [](const platform::HttpResponse &response) { return response.status == 503; };

    platform::HttpClient client;
    // The lambda gives sendWithRetry a fresh copy of the same request for each attempt.
    auto sending = platform::sendWithRetry(client, [request] { return request; }, policy, serviceClock());
    const platform::HttpResponse response = co_await sending;

    // The repeated call passes isRetry true, so a second 401 falls through to the plain status
    // error below instead of refreshing again.
    if (response.status == 401 && useAuth && !isRetry && onUnauthorized) {
        platform::debugLog(QStringLiteral("Received 401, attempting to refresh access token..."));
        std::exception_ptr failure;
        QJsonObject repeated;
        // Any failure in the refresh or in the repeated request ends as the same authentication
        // failure, including a 5xx or a timeout on the repetition. The original cause reaches only
        // the debug log.
        try {
            auto refresh = onUnauthorized();
            co_await refresh;
            auto again = makeRequestWithRetry(method, path, body, useAuth, true);
            repeated = co_await again;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            co_return repeated;
        platform::debugLog(QStringLiteral("_makeRequestWithRetry failed: ") + errorText(failure));
        throw ApiClientException::authenticationFailed(url);
    }

    // A 2xx reply must be a JSON object. An empty body, an array or broken JSON all throw, so a
    // caller such as revokeRefreshToken also fails on them.
    if (response.status >= 200 && response.status < 300) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw Exception(QStringLiteral("The back-end's reply is not valid JSON: ") + parseError.errorString());
        if (!document.isObject())
            throw Exception(QStringLiteral("The back-end's reply is not a JSON object"));
        co_return document.object();
    }

    // All remaining statuses throw ApiClientException carrying the status. This includes a 401
    // without auth, a 401 on a repeat and a 401 with no hook. Only 5xx statuses are also sent to
    // crash reporting.
    ApiClientException failure(response.status, url);
    if (response.status >= 500)
        CrashReportClient::instance().captureException(std::make_exception_ptr(failure));
    throw failure;
}

QCoro::Task<QJsonObject> ApiService::refreshAccessToken(QString refreshToken)
{
    const QJsonObject body{{QStringLiteral("refresh_token"), refreshToken}};
    // Posts without auth because the refresh token travels in the body. The credit figures in the
    // reply update the static fields; the tokens in it are left to the caller.
    auto request = makeRequestJson(ApiMethod::post, QStringLiteral("/api/v1/auth/user/access_token_refresh/"), body);
    const QJsonObject reply = co_await request;
    storeCreditFields(reply);
    co_return reply;
}

QCoro::Task<QJsonObject> ApiService::refreshRefreshToken(QString refreshToken, QString deviceInfo)
{
    const QJsonObject body{{QStringLiteral("refresh_token"), refreshToken},
                           {QStringLiteral("device_info"), deviceInfo}};
    // Works like refreshAccessToken, with the device description added to the body.
    auto request = makeRequestJson(ApiMethod::post, QStringLiteral("/api/v1/auth/user/refresh_token_refresh/"), body);
    const QJsonObject reply = co_await request;
    storeCreditFields(reply);
    co_return reply;
}

QCoro::Task<> ApiService::revokeRefreshToken(QString refreshToken)
{
    const QJsonObject body{{QStringLiteral("refresh_token"), refreshToken}};
    auto request = makeRequestJson(ApiMethod::post, QStringLiteral("/api/v1/auth/user/refresh_token_revoke/"), body);
    co_await request;
}

QCoro::Task<QJsonObject> ApiService::validateAccessToken()
{
    // Uses the stored access token, so a 401 here goes through onUnauthorized like any other
    // authenticated request.
    auto request = makeRequestJson(ApiMethod::get, QStringLiteral("/api/v1/auth/user/access_token_validate/"),
                                   QJsonValue::Null, true);
    co_return co_await request;
}

QCoro::Task<QJsonObject> ApiService::exchangeOAuthCode(QString code, QString tempToken)
{
    const QJsonObject body{{QStringLiteral("code"), code}, {QStringLiteral("temp_token"), tempToken}};
    auto request = makeRequestJson(ApiMethod::post, QStringLiteral("/api/v1/auth/oauth/exchange/"), body);
    const QJsonObject reply = co_await request;
    // The reply may nest the account under "user". When it does, only that object is stored and
    // returned; otherwise the whole reply is.
    const QJsonValue user = reply.value(QStringLiteral("user"));
    const QJsonObject source = user.isObject() ? user.toObject() : reply;
    storeAccountFields(source);
    co_return source;
}

QCoro::Task<QJsonObject> ApiService::getUserInfo()
{
    // An authenticated read whose reply refreshes all eight account figures; keys missing from the
    // reply keep their earlier values.
    auto request = makeRequestJson(ApiMethod::get, QStringLiteral("/api/v1/auth/user"), QJsonValue::Null, true);
    const QJsonObject reply = co_await request;
    storeAccountFields(reply);
    co_return reply;
}

QCoro::Task<QJsonObject> ApiService::deleteAccount()
{
    auto request = makeRequestJson(ApiMethod::del, QStringLiteral("/api/v1/auth/user"), QJsonValue::Null, true);
    const QJsonObject reply = co_await request;
    // Logout runs only after the deletion succeeded. If the request throws, the tokens and figures
    // stay as they were.
    co_await logout();
    co_return reply;
}

QCoro::Task<> ApiService::logout()
{
    // The secret store may be locked: sign out in memory all the same and pass
    // its failure on at the end.
    std::exception_ptr storeFailure;
    std::optional<QString> refreshToken;
    try {
        refreshToken = co_await AuthTokenManager::getRefreshToken();
    } catch (...) {
        storeFailure = std::current_exception();
    }
    // An empty or unreadable refresh token skips the revoke. A failed revoke is only logged and
    // does not stop the sign-out.
    if (refreshToken && !refreshToken->isEmpty()) {
        std::exception_ptr failure;
        try {
            // A fresh client on the default base address. The revoke is sent without auth, so it
            // does not depend on the access token still being valid.
            ApiService client;
            auto revoke = client.revokeRefreshToken(*refreshToken);
            co_await revoke;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            platform::debugLog(QStringLiteral("Failed to revoke refresh token: ") + errorText(failure));
    }
    // Cleared before the tokens, so from here on a 401 no longer triggers a refresh.
    onUnauthorized = nullptr;
    try {
        co_await AuthTokenManager::clearTokens();
    } catch (...) {
        if (!storeFailure)
            storeFailure = std::current_exception();
    }
    maxCredits.reset();
    availableCredits.reset();
    email.reset();
    firstName.reset();
    lastName.reset();
    nextBillingDate.reset();
    maxRecordingMinutes.reset();
    minutesPerMonth.reset();
    // If both reading the refresh token and clearing the store fail, the failure recorded first is
    // the one thrown. It is thrown only after every figure has been reset.
    if (storeFailure)
        std::rethrow_exception(storeFailure);
}

QCoro::Task<> ApiService::refreshCreditsIfLoggedIn()
{
    std::exception_ptr failure;
    try {
        // Asks the back-end only when a non-expired access token is stored. Any failure, including
        // a refused token, is only logged, so callers never see it.
        if (co_await AuthTokenManager::hasValidAccessToken()) {
            ApiService client;
            auto request = client.getUserInfo();
            co_await request;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        platform::debugLog(QStringLiteral("Error refreshing credits: ") + errorText(failure));
}

void ApiService::saveUserInfoToApiService(const QJsonObject &info)
{
    // Checks types strictly, unlike storeAccountFields: text keys must hold strings. Keys absent
    // from info leave their fields as they are, and a throw midway keeps the fields already
    // written.
    for (const auto &[key, field] : {std::pair{"email", &email}, std::pair{"first_name", &firstName},
                                     std::pair{"last_name", &lastName}}) {
        if (!info.contains(QLatin1String(key)))
            continue;
        const QJsonValue value = info.value(QLatin1String(key));
        if (!value.isString())
            throw Exception(QStringLiteral("The user information's \"%1\" is not a text").arg(QLatin1String(key)));
        *field = value.toString();
    }
    for (const auto &[key, field] : {std::pair{"max_credits", &maxCredits},
                                     std::pair{"available_credits", &availableCredits},
                                     std::pair{"next_billing_date", &nextBillingDate}}) {
        if (!info.contains(QLatin1String(key)))
            continue;
        const QJsonValue value = info.value(QLatin1String(key));
        // The reply of the user-information request carries these as numbers.
        if (const auto number = jsonfields::asInteger(value)) {
            *field = number;
            continue;
        }
        // A string form is accepted too: "1200" becomes 1200, while an unparsable one such as
        // "12a" is skipped silently. Any other type throws.
        if (!value.isString())
            throw Exception(QStringLiteral("The user information's \"%1\" is not a text").arg(QLatin1String(key)));
        bool ok = false;
        const qint64 parsed = value.toString().toLongLong(&ok, 10);
        if (ok)
            *field = parsed;
    }
}
