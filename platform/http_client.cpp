/*
 * Implements the HTTP layer over QNetworkAccessManager. A request becomes one or more hops;
 * startReply starts each hop and HttpClient::send awaits it, following redirects itself, enforcing
 * an overall limit and an idle limit, and honouring the CancelToken. The token, both timers and an
 * optional body sink reach the waiting coroutine through a shared Exchange, where they set flags
 * and abort the current reply; send then reads those flags in a fixed order to name the failure.
 * sendWithRetry wraps send with a list of delays and caller predicates.
 */
#include "platform/http_client.h"

#include "platform/clock.h"
#include "platform/upload_stream.h"

#include <QByteArrayList>
#include <QCoro/QCoroNetworkReply>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <optional>

namespace platform {

// Every copy of a token points at one State through the shared_ptr, so a cancel on any copy is
// seen by all of them.
struct CancelToken::State
{
    bool cancelled = false;
    QString reason;
    QList<std::function<void()>> callbacks;
};

CancelToken::CancelToken() : m_state(std::make_shared<State>()) {}

void CancelToken::cancel()
{
    cancel(QStringLiteral("Cancelled"));
}

void CancelToken::cancel(QString reason)
{
    // A second cancel is ignored, so the first reason stays and each callback runs at most once.
    if (m_state->cancelled)
        return;
    m_state->cancelled = true;
    m_state->reason = std::move(reason);
    // The list is taken out before the calls, so a callback that cancels again or registers
    // another never touches the list being walked.
    const auto callbacks = std::exchange(m_state->callbacks, {});
    for (const auto &callback : callbacks)
        callback();
}

bool CancelToken::isCancelled() const
{
    return m_state->cancelled;
}

QString CancelToken::reason() const
{
    return m_state->reason;
}

void CancelToken::onCancel(std::function<void()> callback)
{
    // Registering on a token that is already cancelled runs the callback at once, so a cancel
    // between a check and the registration is not missed.
    if (m_state->cancelled)
        callback();
    else
        m_state->callbacks.append(std::move(callback));
}

MultipartPart MultipartPart::field(QString name, QString value)
{
    MultipartPart part;
    part.name = std::move(name);
    part.value = value.toUtf8();
    return part;
}

MultipartPart MultipartPart::file(QString name, QString filePath, QString fileName, QString contentType)
{
    MultipartPart part;
    part.name = std::move(name);
    part.filePath = std::move(filePath);
    part.fileName = std::move(fileName);
    part.contentType = std::move(contentType);
    return part;
}

void HttpRequest::setHeader(QByteArray name, QByteArray value)
{
    // Names match case-insensitively, and an existing header is overwritten in place, so repeated
    // calls leave one entry per name in its first position.
    for (HttpHeader &header : headers) {
        if (header.name.compare(name, Qt::CaseInsensitive) == 0) {
            header.value = std::move(value);
            return;
        }
    }
    headers.append({std::move(name), std::move(value)});
}

HttpRequest HttpRequest::json(QByteArray method, QUrl url, const QJsonDocument &body)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.body = body.toJson(QJsonDocument::Compact);
    request.setHeader("Content-Type", "application/json");
    return request;
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const HttpHeader &header : headers) {
        if (header.name.compare(name, Qt::CaseInsensitive) == 0)
            return header.value;
    }
    return {};
}

QString HttpException::timeLimitPattern()
{
    // Matches both timeout messages built in send, e.g. "Request timeout after 5000 ms" and
    // "Request timeout: nothing moved for 30000 ms".
    return QStringLiteral("Request timeout(?: after|: nothing moved for) \\d+ ms");
}

QJsonDocument HttpResponse::json() const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A body that does not parse gives a null document, never a partly parsed one.
    return error.error == QJsonParseError::NoError ? document : QJsonDocument();
}

namespace {

// Counts redirects that were followed; hops 0 to 19 may redirect, and a redirect answer on the
// 21st hop fails.
constexpr int maxRedirects = 20;

// Headers that carry a secret: they go to the origin that was asked, never on
// to another one after a redirect.
const QByteArrayList credentialHeaders{"Authorization", "Proxy-Authorization", "Cookie", "x-api-key"};

// Owns a reply from the moment it exists: aborts it when still running and
// lets the event loop delete it. A reply its manager already deleted is left alone.
class ReplyHolder
{
public:
    explicit ReplyHolder(QNetworkReply *reply) : m_reply(reply) {}
    ReplyHolder(const ReplyHolder &) = delete;
    ReplyHolder &operator=(const ReplyHolder &) = delete;
    // The reply is aborted before deleteLater so an unfinished hop stops at once; if the manager
    // already deleted it, the QPointer is null and the early return covers that.
    ~ReplyHolder()
    {
        if (!m_reply)
            return;
        if (!m_reply->isFinished())
            m_reply->abort();
        m_reply->deleteLater();
    }
    QNetworkReply *get() const { return m_reply; }

private:
    QPointer<QNetworkReply> m_reply;
};

// What the timer, the cancel token and the body sink share with the waiting coroutine.
struct Exchange
{
    // The reply of the hop in progress, or null between hops; the cancel callback and the timers
    // abort through it only while it is set.
    QPointer<QNetworkReply> current;
    QString timedOut;  // non-empty: which time limit ended the exchange
    // Set by the cancel token's callback, and read first once a hop ends.
    bool cancelled = false;
    // Set when the sink refuses a write; the reply is aborted at the same moment.
    bool sinkFailed = false;
};

bool isHttpUrl(const QUrl &url)
{
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    // Ports compare after the scheme default is filled in, so an https URL without a port and one
    // naming 443 count as one origin.
    const auto defaultPort = [](const QUrl &url) { return url.scheme() == u"https" ? 443 : 80; };
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// The address without its query, user info or fragment, which may carry secrets.
QString redacted(const QUrl &url)
{
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

void checkUsable(const QUrl &url)
{
    // Validity and host are checked before the scheme, so a URL without a host reports "Invalid
    // URL" whatever its scheme; the message shows only the redacted form.
    if (!url.isValid() || url.host().isEmpty())
        throw HttpException(HttpException::Kind::InvalidUrl, QStringLiteral("Invalid URL: ") + redacted(url));
    if (!isHttpUrl(url))
        throw HttpException(HttpException::Kind::InvalidUrl,
                            QStringLiteral("Unsupported URL scheme: ") + url.scheme());
}

void removeHeader(QList<HttpHeader> &headers, const QByteArray &name)
{
    headers.removeIf([&](const HttpHeader &header) { return header.name.compare(name, Qt::CaseInsensitive) == 0; });
}

bool isRedirect(int status, const QNetworkReply *reply)
{
    // Only these five statuses redirect, and only when a Location header is present; a 301 without
    // one is returned as an ordinary answer.
    const bool redirectStatus = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    return redirectStatus && reply->hasRawHeader("Location");
}

int statusOf(const QNetworkReply *reply)
{
    // 0 when the reply carries no HTTP status (no head yet, or no answer), because an invalid
    // attribute converts to 0.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

HttpResponse headOf(const QNetworkReply *reply)
{
    HttpResponse response;
    response.status = statusOf(reply);
    for (const auto &[name, value] : reply->rawHeaderPairs())
        response.headers.append({name, value});
    return response;
}

// A quoted form-data parameter, escaped the way browsers do.
QByteArray quotedParameter(const QString &value)
{
    QByteArray bytes = value.toUtf8();
    // The quote and line breaks are percent-encoded so the value cannot close the quoted parameter
    // or the header line: a"b becomes "a%22b".
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + bytes + '"';
}

// Only these are safe for QtNetwork to send again on its own after a dropped
// connection; every other body goes out as a stream it cannot rewind.
bool layerMayResend(const HttpRequest &request)
{
    return (request.method == "GET" || request.method == "HEAD") && request.body.isEmpty()
        && request.bodyFile.isEmpty() && request.multipart.isEmpty();
}

QByteArray newBoundary()
{
    // 24 random bytes, filled as six 32-bit words, give 32 Base64url characters with no padding,
    // which makes a clash with the body content unlikely.
    QByteArray random(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    return "murmelo-" + random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A multipart/form-data body; file parts are streamed from disk.
void appendMultipart(UploadStream &stream, const QList<MultipartPart> &parts, const QByteArray &boundary)
{
    for (const MultipartPart &part : parts) {
        QByteArray head = "--" + boundary + "\r\nContent-Disposition: form-data; name=" + quotedParameter(part.name);
        // A part with a file path gets a filename parameter even when fileName is empty.
        if (!part.fileName.isEmpty() || !part.filePath.isEmpty())
            head += "; filename=" + quotedParameter(part.fileName);
        head += "\r\n";
        if (!part.contentType.isEmpty())
            head += "Content-Type: " + part.contentType.toUtf8() + "\r\n";
        stream.appendBytes(head + "\r\n");
        if (part.filePath.isEmpty())
            stream.appendBytes(part.value);
        else
            stream.appendFile(part.filePath);
        stream.appendBytes("\r\n");
    }
    // The closing delimiter has two trailing dashes after the boundary, and it ends the body.
    stream.appendBytes("--" + boundary + "--\r\n");
}

// Starts one hop of the exchange; files are opened afresh for every hop.
QNetworkReply *startReply(QNetworkAccessManager *manager, const HttpRequest &request)
{
    QNetworkRequest networkRequest(request.url);
    // Redirects are not left to QtNetwork: send follows them itself so that it can drop
    // credentials across origins and rewrite the method.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const HttpHeader &header : request.headers)
        networkRequest.setRawHeader(header.name, header.value);

    // A bodiless GET or HEAD needs no upload device; every other request, even an empty POST, is
    // sent as a stream.
    if (layerMayResend(request)) {
        if (request.method == "HEAD")
            return manager->head(networkRequest);
        return manager->get(networkRequest);
    }

    auto body = std::make_unique<UploadStream>();
    if (!request.multipart.isEmpty()) {
        const QByteArray boundary = newBoundary();
        appendMultipart(*body, request.multipart, boundary);
        // This is set after the caller's headers, so it replaces any Content-Type they gave; the
        // boundary has to match the one in the body.
        networkRequest.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    } else if (!request.bodyFile.isEmpty()) {
        body->appendFile(request.bodyFile);
        // The caller's Content-Type wins, and only a missing one defaults to octet-stream.
        if (networkRequest.rawHeader("Content-Type").isEmpty())
            networkRequest.setRawHeader("Content-Type", "application/octet-stream");
    } else {
        body->appendBytes(request.body);
    }
    // With the length known, QtNetwork streams the body instead of buffering a
    // copy it could rewind.
    networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, body->totalSize());
    networkRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    QNetworkReply *reply = manager->sendCustomRequest(networkRequest, request.method, body.get());
    // The reply becomes the stream's parent, so the stream lives as long as the upload and goes
    // with the reply.
    body.release()->setParent(reply);
    return reply;
}

// The failure of a reply that ended without a usable answer, or nothing when
// the server's answer (of any status) arrived whole.
std::optional<HttpException> failureOf(const QNetworkReply *reply, const QUrl &url)
{
    using Kind = HttpException::Kind;
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError)
        return std::nullopt;
    QString detail = reply->errorString();
    // The error text can contain the full URL, which is swapped for the redacted form so that a
    // query or user info stays out of messages.
    detail.replace(url.toString(), redacted(url));
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    switch (error) {
    case QNetworkReply::RemoteHostClosedError:
        return HttpException(Kind::Http, QStringLiteral("Connection closed before the answer was complete: ") + detail);
    case QNetworkReply::ContentReSendError:
        // QtNetwork wanted to send the body again on its own: after a 307 or
        // 308, which the exchange follows itself, or after a dropped connection.
        if (isRedirect(statusOf(reply), reply))
            return std::nullopt;
        return HttpException(Kind::Http, QStringLiteral("Connection closed before the answer was complete"));
    case QNetworkReply::TimeoutError:
        return HttpException(Kind::Timeout, QStringLiteral("Connection timeout: ") + detail);
    case QNetworkReply::OperationCanceledError:
        return HttpException(Kind::Cancelled, QStringLiteral("Request cancelled"));
    case QNetworkReply::ProtocolUnknownError:
        return HttpException(Kind::InvalidUrl, QStringLiteral("Unsupported URL: ") + redacted(url));
    case QNetworkReply::ProtocolFailure:
        return HttpException(Kind::Http, QStringLiteral("HTTP protocol error: ") + detail);
    default:
        break;
    }
    // Network-layer and proxy errors: no server answered.
    if (error < QNetworkReply::ContentAccessDenied)
        return HttpException(Kind::Socket, QStringLiteral("Connection failed: ") + detail);
    // A content error that came with a status means the server answered (a 404, for example), so
    // the caller gets it as a response rather than an exception.
    if (answered)
        return std::nullopt;
    // Content or protocol errors where no status arrived at all.
    return HttpException(Kind::Http, QStringLiteral("HTTP error: ") + detail);
}

// Turns the request into the next hop's request after a redirect to `target`.
void followRedirect(HttpRequest &request, int status, const QUrl &target)
{
    // Credential headers survive only same-origin hops; once dropped on a hop to another host,
    // scheme or port, they stay dropped even if a later hop returns to the first origin.
    if (!sameOrigin(target, request.url)) {
        for (const QByteArray &name : credentialHeaders)
            removeHeader(request.headers, name);
    }
    // 303 turns anything but HEAD into a bodiless GET; 301 and 302 turn only POST into GET, so a
    // PUT keeps its method and body; 307 and 308 never change the method.
    const bool toGet = (status == 303 && request.method != "HEAD")
        || ((status == 301 || status == 302) && request.method == "POST");
    if (toGet) {
        request.method = "GET";
        request.body.clear();
        request.bodyFile.clear();
        request.multipart.clear();
        removeHeader(request.headers, "Content-Type");
        removeHeader(request.headers, "Content-Length");
    }
    request.url = target;
}

// Connects the body sink to one hop's reply; it only takes the final answer.
void attachSink(QNetworkReply *reply, const HttpBodySink &sink, const std::shared_ptr<Exchange> &exchange,
                QObject *context, bool *streaming)
{
    // Status 0 means no head yet, and redirect heads are skipped; the first final head decides,
    // once, whether the sink streams, and a sink without accept always does.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, context, [=] {
        const int status = statusOf(reply);
        if (*streaming || status == 0 || isRedirect(status, reply))
            return;
        *streaming = !sink.accept || sink.accept(headOf(reply));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, context, [=] {
        if (!*streaming || exchange->sinkFailed)
            return;
        // readAll drains the reply so a streamed body never piles up in it; a refused write aborts
        // the reply, and send reports that as the sink failure rather than as a network error.
        if (sink.write && !sink.write(reply->readAll())) {
            exchange->sinkFailed = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, context, [=](qint64 received, qint64 total) {
        // Progress is reported only for the streamed final answer, never for redirect hops.
        if (*streaming && sink.progress)
            sink.progress(received, total);
    });
}

}

// With a null manager the client creates one and owns it.
HttpClient::HttpClient(QNetworkAccessManager *manager)
    : m_manager(manager ? manager : new QNetworkAccessManager), m_ownsManager(manager == nullptr)
{
}

HttpClient::~HttpClient()
{
    // A client often ends inside its last reply's finished signal (the
    // awaiting coroutine resumes there): the manager and that reply go from
    // the event loop, not while the reply is still emitting.
    if (m_ownsManager)
        m_manager->deleteLater();
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    // An empty sink means nothing streams, so the whole body is buffered into the response.
    auto task = send(std::move(request), HttpBodySink{});
    co_return co_await task;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request, HttpBodySink sink)
{
    using Kind = HttpException::Kind;
    // A bad URL or an already cancelled token fails before any network work starts.
    checkUsable(request.url);
    const CancelToken cancel = request.cancel;
    if (cancel.isCancelled())
        throw HttpException(Kind::Cancelled, cancel.reason());

    auto exchange = std::make_shared<Exchange>();
    const std::weak_ptr<Exchange> weakExchange = exchange;
    // The callback stays on the token after send ends, so it holds the Exchange weakly and neither
    // keeps it alive nor touches one that has finished.
    request.cancel.onCancel([weakExchange] {
        if (const auto exchange = weakExchange.lock()) {
            exchange->cancelled = true;
            if (exchange->current)
                exchange->current->abort();
        }
    });
    // One helper arms either timer: on expiry it records that timer's message, and the abort makes
    // the awaited hop end as a timeout.
    const auto endAfter = [exchange](QTimer &timer, QString failure) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &timer, [exchange, failure] {
            exchange->timedOut = failure;
            // Aborted from the event loop, never inside this slot: the abort
            // resumes the request's coroutine, whose end frees this timer and
            // the reply while the timer is still emitting.
            if (exchange->current)
                QMetaObject::invokeMethod(exchange->current, &QNetworkReply::abort, Qt::QueuedConnection);
        });
    };
    QTimer timer;
    // HttpException::timeLimitPattern finds both messages.
    endAfter(timer, QStringLiteral("Request timeout after %1 ms").arg(request.timeout.count()));
    // The overall limit spans all hops and applies only when positive, so a zero timeout means no
    // overall limit.
    if (request.timeout.count() > 0)
        timer.start(request.timeout);
    QTimer idle;
    endAfter(idle, QStringLiteral("Request timeout: nothing moved for %1 ms").arg(request.idleTimeout.count()));

    for (int redirects = 0;; ++redirects) {
        ReplyHolder reply(startReply(m_manager, request));
        QNetworkReply *raw = reply.get();
        exchange->current = raw;
        // Every per-hop connection uses hopContext as receiver, and it is destroyed before the
        // ReplyHolder, so the slots are gone before the reply is aborted or the next hop starts.
        QObject hopContext;
        bool streaming = false;
        if (sink.accept || sink.write || sink.progress)
            attachSink(raw, sink, exchange, &hopContext, &streaming);
        if (request.idleTimeout.count() > 0) {
            // Upload or download progress restarts the idle timer, so the limit measures silence:
            // with 30000 ms, a transfer that keeps receiving bytes can run for hours.
            const auto moved = [&idle, limit = request.idleTimeout] { idle.start(limit); };
            QObject::connect(raw, &QNetworkReply::uploadProgress, &hopContext, moved);
            QObject::connect(raw, &QNetworkReply::downloadProgress, &hopContext, moved);
            idle.start(request.idleTimeout);
        }
        // Resumes when the reply finishes, whether normally or through an abort by the token, a
        // timer or the sink.
        co_await raw;
        // Cleared at once, so a later cancel or timer no longer aborts this finished reply.
        exchange->current = nullptr;

        // Aborts by the token, a timer or the sink also show up as a reply error, so these flags
        // are read before failureOf to report the real cause.
        if (exchange->cancelled)
            throw HttpException(Kind::Cancelled, cancel.reason());
        if (!exchange->timedOut.isEmpty())
            throw HttpException(Kind::Timeout, exchange->timedOut);
        if (exchange->sinkFailed)
            throw HttpException(Kind::Cancelled, QStringLiteral("The answer could not be stored"));
        if (auto failure = failureOf(raw, request.url))
            throw *failure;

        const int status = statusOf(raw);
        if (isRedirect(status, raw)) {
            if (redirects >= maxRedirects)
                throw HttpException(Kind::Http, QStringLiteral("Too many redirects"));
            // A relative Location resolves against the current hop's URL.
            const QUrl target = request.url.resolved(QUrl::fromEncoded(raw->rawHeader("Location")));
            if (!isHttpUrl(target))
                throw HttpException(Kind::InvalidUrl,
                                    QStringLiteral("Redirect to an unsupported address refused: ") + redacted(target));
            followRedirect(request, status, target);
            continue;
        }

        HttpResponse response = headOf(raw);
        // Bytes that arrived after the last readyRead go to the sink; in that case response.body
        // stays empty, and otherwise it holds the whole body.
        if (streaming) {
            const QByteArray rest = raw->readAll();
            if (!rest.isEmpty() && sink.write && !sink.write(rest))
                throw HttpException(Kind::Cancelled, QStringLiteral("The answer could not be stored"));
        } else {
            response.body = raw->readAll();
        }
        co_return response;
    }
}

QCoro::Task<HttpResponse> sendWithRetry(HttpClient &client, std::function<HttpRequest()> makeRequest,
                                        RetryPolicy policy, Clock &clock)
{
    // With n delays there are at most n+1 sends: delays {1s, 2s} give send, wait 1s, send, wait
    // 2s, send; the last attempt's answer or failure is passed on as it is.
    for (qsizetype attempt = 0;; ++attempt) {
        const bool last = attempt >= policy.delays.size();
        // makeRequest runs for every attempt, so each send gets a fresh request, and with it any
        // cancel token that request carries.
        HttpRequest request = makeRequest();
        try {
            auto task = client.send(std::move(request));
            HttpResponse response = co_await task;
            // Without retryOnResponse any answer, a 500 included, is returned at once.
            if (last || !policy.retryOnResponse || !policy.retryOnResponse(response))
                co_return response;
        } catch (const HttpException &failure) {
            // A cancelled request is never sent again, whatever the policy says.
            if (last || failure.kind() == HttpException::Kind::Cancelled || !policy.retryOnFailure
                || !policy.retryOnFailure(failure))
                throw;
        }
        // at(attempt) stays in range because the last attempt has already returned or thrown
        // before this point.
        auto pause = clock.sleep(policy.delays.at(attempt));
        co_await pause;
    }
}

}
