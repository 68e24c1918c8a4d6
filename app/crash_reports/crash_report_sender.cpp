/*
 * Posts one report without waiting for it. An address that isn't valid http or https is dropped.
 * The user name moves out of the address into the X-Report-Key header, and the request gets a
 * 30-second timeout.
 */
#include "app/crash_reports/crash_report_sender.h"

#include "platform/detached.h"
#include "platform/http_client.h"

#include <QJsonDocument>
#include <QUrl>
#include <chrono>

namespace {

constexpr std::chrono::seconds sendTimeout{30};

QCoro::Task<> post(platform::HttpRequest request)
{
    // One client is shared by every report sent.
    static platform::HttpClient client;
    auto send = client.send(std::move(request));
    co_await send;
}

}

void sendCrashReport(const QString &serviceUrl, const QJsonObject &report)
{
    QUrl url(serviceUrl);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return;
    const QString key = url.userName();
    url.setUserInfo(QString());
    platform::HttpRequest request = platform::HttpRequest::json("POST", url, QJsonDocument(report));
    if (!key.isEmpty())
        request.setHeader("X-Report-Key", key.toUtf8());
    request.timeout = sendTimeout;
    platform::startDetached(post(std::move(request)), QStringLiteral("Sending a crash report"));
}
