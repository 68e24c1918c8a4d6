#pragma once

#include "platform/exception.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace platform {

class Clock;

// Shared between the one who starts a request or download and the one who may
// cancel it.
class CancelToken
{
public:
    CancelToken();
    void cancel();
    // Cancels with a reason, which becomes the message of the Cancelled failure.
    void cancel(QString reason);
    bool isCancelled() const;
    QString reason() const;
    // Runs `callback` once when cancelled (at once when already cancelled).
    void onCancel(std::function<void()> callback);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

struct HttpHeader
{
    QByteArray name;
    QByteArray value;
};

// One part of a multipart/form-data body. A file part is streamed from disk.
struct MultipartPart
{
    QString name;
    QByteArray value;     // a plain field's value
    QString filePath;     // non-empty: a file part read from this path
    QString fileName;     // the file part's filename
    QString contentType;  // the file part's content type

    static MultipartPart field(QString name, QString value);
    static MultipartPart file(QString name, QString filePath, QString fileName, QString contentType);
};

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    QList<HttpHeader> headers;
    QByteArray body;                 // a raw body (JSON, bytes)
    QString bodyFile;                // non-empty: the raw body streamed from this file
    QList<MultipartPart> multipart;  // non-empty: a multipart body, parts in this order
    std::chrono::milliseconds timeout{0};  // 0: no limit, else for the whole exchange with its redirects
    // 0: no limit, else the longest the exchange may go without a byte sent or
    // received; an upload of any size goes on while it moves.
    std::chrono::milliseconds idleTimeout{0};
    CancelToken cancel;              // cancelling aborts the request with a Cancelled failure

    void setHeader(QByteArray name, QByteArray value);
    // A request with a JSON body and "Content-Type: application/json".
    static HttpRequest json(QByteArray method, QUrl url, const QJsonDocument &body);
};

struct HttpResponse
{
    int status = 0;
    QByteArray body;
    QList<HttpHeader> headers;  // as received; names compared without case

    QByteArray header(const QByteArray &name) const;
    // The body as JSON; a null document when it is not valid JSON.
    QJsonDocument json() const;
};

// Receives the body of the final answer as it arrives instead of collecting it.
struct HttpBodySink
{
    // Called once with the final answer's status and headers; false: collect
    // the body into the response as usual.
    std::function<bool(const HttpResponse &head)> accept;
    // Answers false when the data could not be stored; the request then stops
    // with a Cancelled failure.
    std::function<bool(const QByteArray &data)> write;
    // Bytes received and the total (-1 when the server does not say).
    std::function<void(qint64 received, qint64 total)> progress;
};

// A failure below the server's status: the request got no HTTP answer.
class HttpException : public Exception
{
public:
    enum class Kind {
        Socket,     // could not connect, name not resolved, connection reset
        Http,       // the HTTP exchange itself broke (closed early, bad protocol)
        InvalidUrl, // the address is not a usable http(s) address
        Timeout,    // the request's time limit passed
        Cancelled,  // the caller cancelled
    };

    HttpException(Kind kind, QString message, int status = 0)
        : Exception(std::move(message)), m_kind(kind), m_status(status)
    {
    }
    Kind kind() const { return m_kind; }
    // The server's refusing status where there was one (a download answered
    // with an error status), else 0.
    int status() const { return m_status; }
    // Finds a Timeout failure's message in a text, also inside the text of a
    // failure that wraps it. The message stays English for the logs and for
    // code that looks for "timeout"; screens put their own words in its place.
    static QString timeLimitPattern();

private:
    Kind m_kind;
    int m_status;
};

// Sends requests over QtNetwork. Redirects are followed only to http(s), and a
// credential header (Authorization, an API key, cookies) never follows a
// redirect to another origin.
class HttpClient
{
public:
    explicit HttpClient(QNetworkAccessManager *manager = nullptr);
    ~HttpClient();

    // Answers with any status; throws HttpException when no answer came.
    QCoro::Task<HttpResponse> send(HttpRequest request);
    // The same, handing an accepted final answer's body to `sink`; the
    // response's body is then empty.
    QCoro::Task<HttpResponse> send(HttpRequest request, HttpBodySink sink);

private:
    QNetworkAccessManager *m_manager;
    bool m_ownsManager;
};

// When and how often a request is sent again.
struct RetryPolicy
{
    // The wait before each retry; its size is the number of retries.
    QList<std::chrono::milliseconds> delays;
    std::function<bool(const HttpResponse &)> retryOnResponse;   // empty: never
    std::function<bool(const HttpException &)> retryOnFailure;   // empty: never
};

// Sends a fresh request from `makeRequest` for every attempt (so files are
// reopened), waiting on `clock` between attempts. Answers the last response, or
// throws the last failure.
QCoro::Task<HttpResponse> sendWithRetry(HttpClient &client, std::function<HttpRequest()> makeRequest,
                                        RetryPolicy policy, Clock &clock);

}
