/*
 * Runs a small HTTP/1.1 server on the loopback interface for tests. Each accepted socket becomes a
 * Connection that buffers bytes until the head and body are complete. It then looks up the
 * responder by upper-cased method and path, records the request and writes the scripted answer,
 * either at once, after a delay or in timed chunks. Every answer closes the connection, so each
 * Connection serves one request. The QTcpServer owns the Connections, and the destructor deletes
 * it before the shared Impl goes, which stops further callbacks into the Impl.
 */
#include "fakes/fake_http_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace fakes {

namespace {

using Responder = std::function<ScriptedResponse(const RecordedRequest &)>;

// Unlisted codes still yield a well-formed status line, with the generic phrase Status.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// Scans in the order the headers were sent and returns the first match. A missing header gives an
// empty array, which looks the same as a header with an empty value.
QByteArray headerValue(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Unlike headerValue, this tells a header with an empty value apart from a missing one.
bool containsHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The parameters of a header value such as `form-data; name="a"; filename="b"`,
// keys lowered; quoted values unescaped.
QHash<QByteArray, QByteArray> headerParameters(const QByteArray &value)
{
    QHash<QByteArray, QByteArray> parameters;
    // Parameters start after the first semicolon, so the leading token such as form-data is
    // skipped. Example: for form-data; name="a"; filename="b" the loop yields name→a and
    // filename→b.
    qsizetype i = value.indexOf(';');
    while (i >= 0 && i < value.size()) {
        ++i;
        while (i < value.size() && value.at(i) == ' ')
            ++i;
        const qsizetype equals = value.indexOf('=', i);
        // A segment without = ends parsing, and any later parameters are dropped.
        if (equals < 0)
            break;
        const QByteArray key = value.mid(i, equals - i).trimmed().toLower();
        i = equals + 1;
        QByteArray parameter;
        // A quoted value runs to the next unescaped quote. A backslash keeps the following byte
        // literally, so an escaped quote stays inside the value.
        if (i < value.size() && value.at(i) == '"') {
            ++i;
            while (i < value.size() && value.at(i) != '"') {
                if (value.at(i) == '\\' && i + 1 < value.size())
                    ++i;
                parameter.append(value.at(i));
                ++i;
            }
            // Skips whatever lies between the closing quote and the next semicolon; -1 ends the
            // loop.
            i = value.indexOf(';', i);
        } else {
            const qsizetype end = value.indexOf(';', i);
            // mid with -1 takes the rest of the value when this is the last parameter.
            parameter = value.mid(i, end < 0 ? -1 : end - i).trimmed();
            i = end;
        }
        // A repeated key overwrites its earlier value.
        parameters.insert(key, parameter);
    }
    return parameters;
}

QList<RecordedPart> parseMultipart(const QByteArray &contentType, const QByteArray &body)
{
    QList<RecordedPart> parts;
    const QByteArray boundary = headerParameters(contentType).value("boundary");
    // Without a boundary parameter the body is not split, and no parts are recorded.
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype position = body.indexOf(delimiter);
    while (position >= 0) {
        position += delimiter.size();
        // The boundary followed by -- is the closing delimiter and ends the walk.
        if (body.mid(position, 2) == "--")
            break;
        // Skips the rest of the delimiter line.
        position = body.indexOf("\r\n", position);
        if (position < 0)
            break;
        position += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", position);
        if (headersEnd < 0)
            break;
        // The data ends just before the CRLF that precedes the next delimiter, so that CRLF is not
        // included. A truncated part, missing its header end or the next delimiter, stops parsing
        // and is dropped.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0)
            break;
        RecordedPart part;
        // The header block is split on LF only; trimming removes each trailing CR.
        for (const QByteArray &line : body.mid(position, headersEnd - position).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name.compare("Content-Disposition", Qt::CaseInsensitive) == 0) {
                const auto parameters = headerParameters(value);
                part.name = QString::fromUtf8(parameters.value("name"));
                part.fileName = QString::fromUtf8(parameters.value("filename"));
            } else if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
                part.contentType = QString::fromUtf8(value);
            }
        }
        part.data = body.mid(headersEnd + 4, next - headersEnd - 4);
        parts.append(part);
        // Lands on the CRLF-free start of the next delimiter, whose length is added at the top of
        // the loop.
        position = next + 2;
    }
    return parts;
}

// Decodes a chunked body that starts at `from`; false while it is incomplete.
bool decodeChunked(const QByteArray &buffer, qsizetype from, QByteArray *body)
{
    // The body is rebuilt from scratch on each call, because readMore calls this again after every
    // arrival of bytes until the body is complete.
    body->clear();
    qsizetype position = from;
    while (true) {
        const qsizetype lineEnd = buffer.indexOf("\r\n", position);
        if (lineEnd < 0)
            return false;
        QByteArray sizeText = buffer.mid(position, lineEnd - position);
        // Chunk extensions after a semicolon are ignored.
        if (const qsizetype extension = sizeText.indexOf(';'); extension >= 0)
            sizeText.truncate(extension);
        bool ok = false;
        // Sizes are hexadecimal, so a size line of 1a means 26 bytes. A size line that does not
        // parse counts as incomplete, so the request keeps waiting instead of failing.
        const qsizetype size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok)
            return false;
        position = lineEnd + 2;
        // This is the last chunk. It is complete once a blank line ending the trailer section has
        // arrived, either directly after the size line or after trailer lines.
        if (size == 0)
            return buffer.indexOf("\r\n\r\n", lineEnd) >= 0 || buffer.mid(position, 2) == "\r\n";
        // Waits until the chunk data and its trailing CRLF have both arrived.
        if (buffer.size() < position + size + 2)
            return false;
        body->append(buffer.mid(position, size));
        position += size + 2;
    }
}

// One client connection: reads one request, answers it and closes.
class Connection : public QObject
{
public:
    Connection(QTcpSocket *socket, std::function<Responder(const RecordedRequest &)> route,
               std::function<void(const RecordedRequest &)> record, QObject *parent)
        : QObject(parent), m_socket(socket), m_route(std::move(route)), m_record(std::move(record))
    {
        // Reparenting gives the socket to the Connection, so the socket is destroyed along with
        // it. A disconnect or an error deletes the Connection later.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::readMore);
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        connect(socket, &QTcpSocket::errorOccurred, this, &QObject::deleteLater);
    }

private:
    void readMore()
    {
        // Once answered, further bytes on the socket are ignored.
        if (m_answered)
            return;
        m_buffer.append(m_socket->readAll());
        if (!looksLikeHttp()) {
            // A TLS hello or other bytes: answer like a plain HTTP server would.
            m_answered = true;
            m_socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            m_socket->disconnectFromHost();
            return;
        }
        // The head is parsed only once. m_headersEnd stays at -1 until the blank line after the
        // headers has arrived.
        if (m_headersEnd < 0 && !parseHead())
            return;
        if (!readBody())
            return;
        m_answered = true;
        // The responder is chosen first and the request is recorded before the responder runs. So
        // a requestReceived handler sees the request before the answer is computed.
        const auto responder = m_route(m_request);
        m_record(m_request);
        const ScriptedResponse response = responder(m_request);
        // The delayed answer's timer uses this object as its context, so it is dropped if the
        // Connection is deleted first.
        if (response.delay.count() > 0)
            QTimer::singleShot(response.delay, this, [this, response] { answer(response); });
        else
            answer(response);
    }

    // The request line starts with an upper-case method name.
    bool looksLikeHttp() const
    {
        // Only the bytes before the first space are checked. Upper-case letters followed by a
        // space pass, as in GET followed by a space. A buffer with no space yet passes if every
        // byte so far is upper case, so a method cut off between reads is not rejected. A leading
        // space fails, and an empty buffer passes.
        for (qsizetype i = 0; i < m_buffer.size(); ++i) {
            const char c = m_buffer.at(i);
            if (c == ' ')
                return i > 0;
            if (c < 'A' || c > 'Z')
                return false;
        }
        return true;
    }

    bool parseHead()
    {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        m_headersEnd = end + 4;
        // The lines are split on LF, and trimming drops each trailing CR.
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        m_request.method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        const qsizetype question = target.indexOf('?');
        // Only the path is percent-decoded. The query is kept as sent in rawQuery and parsed
        // separately into query.
        m_request.path = QUrl::fromPercentEncoding(question < 0 ? target : target.left(question));
        if (question >= 0) {
            m_request.rawQuery = QString::fromUtf8(target.mid(question + 1));
            m_request.query = QUrlQuery(m_request.rawQuery);
        }
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            // Lines without a colon, or with the colon first, are skipped.
            if (colon > 0)
                m_request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // Sends the interim 100 Continue so that clients waiting for it send the body; the final
        // answer follows later.
        if (m_request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0)
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        return true;
    }

    bool readBody()
    {
        // Chunked encoding takes precedence over Content-Length.
        if (m_request.header("Transfer-Encoding").toLower().contains("chunked")) {
            if (!decodeChunked(m_buffer, m_headersEnd, &m_request.body))
                return false;
        } else {
            // A missing or non-numeric Content-Length reads as 0, so such a request is complete
            // with an empty body.
            const qint64 length = m_request.header("Content-Length").toLongLong();
            if (m_buffer.size() - m_headersEnd < length)
                return false;
            // Any bytes past the declared length are left out of the body.
            m_request.body = m_buffer.mid(m_headersEnd, length);
        }
        const QByteArray contentType = m_request.header("Content-Type");
        // Only multipart/form-data bodies are split into parts, and the type is matched without
        // case.
        if (contentType.toLower().startsWith("multipart/form-data"))
            m_request.parts = parseMultipart(contentType, m_request.body);
        return true;
    }

    void answer(const ScriptedResponse &response)
    {
        if (response.dropConnection) {
            // abort() drops the connection at once, without sending any bytes.
            m_socket->abort();
            deleteLater();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status)
            + "\r\n";
        for (const auto &[name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        // Content-Length is added only when the script set neither framing header. It counts the
        // full scripted body even for HEAD, where no body is written.
        if (!containsHeader(response.headers, "Content-Length")
            && !containsHeader(response.headers, "Transfer-Encoding"))
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        m_socket->write(head);
        const QByteArray body = m_request.method == "HEAD" ? QByteArray() : response.body;
        // Chunking applies only when the body is longer than one chunk. Example: a 10-byte body
        // with chunkSize 4 goes out as 4, 4 and then 2 bytes, with chunkDelay between them, and
        // then the connection closes.
        if (response.chunkSize > 0 && body.size() > response.chunkSize) {
            streamBody(body, 0, response.chunkSize, response.chunkDelay);
            return;
        }
        m_socket->write(body);
        m_socket->disconnectFromHost();
    }

    // The body is taken by value, so each timer lambda keeps its own copy after answer() returns.
    void streamBody(QByteArray body, qsizetype from, qint64 chunkSize, std::chrono::milliseconds pause)
    {
        m_socket->write(body.mid(from, chunkSize));
        m_socket->flush();
        const qsizetype next = from + chunkSize;
        if (next >= body.size()) {
            m_socket->disconnectFromHost();
            return;
        }
        // The next slice is sent only while the peer is still connected; otherwise the stream
        // stops and the rest is never written.
        QTimer::singleShot(pause, this, [this, body, next, chunkSize, pause] {
            if (m_socket->state() == QAbstractSocket::ConnectedState)
                streamBody(body, next, chunkSize, pause);
        });
    }

    QTcpSocket *m_socket;
    std::function<Responder(const RecordedRequest &)> m_route;
    std::function<void(const RecordedRequest &)> m_record;
    QByteArray m_buffer;
    qsizetype m_headersEnd = -1;
    bool m_answered = false;
    RecordedRequest m_request;
};

// Shared by the json and text helpers. It sets the status, a single Content-Type header and the
// body; Content-Length is added later, when answering.
ScriptedResponse withBody(int status, const QByteArray &contentType, const QByteArray &body)
{
    ScriptedResponse response;
    response.status = status;
    response.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    response.body = body;
    return response;
}

QString routeKey(const QByteArray &method, const QString &path)
{
    // Only the method is upper-cased, so methods match without case and paths match exactly, with
    // the query playing no part. Example: a request get /a?x=1 and a route on GET /a share the key
    // GET /a.
    return QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path;
}

}

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    return containsHeader(headers, name);
}

ScriptedResponse ScriptedResponse::json(int status, const QByteArray &body)
{
    return withBody(status, "application/json", body);
}

ScriptedResponse ScriptedResponse::text(int status, const QByteArray &body)
{
    return withBody(status, "text/plain; charset=utf-8", body);
}

ScriptedResponse ScriptedResponse::dropped()
{
    ScriptedResponse response;
    response.dropConnection = true;
    return response;
}

ScriptedResponse ScriptedResponse::silentAfter(const QByteArray &body, qint64 sent)
{
    ScriptedResponse response = withBody(200, "application/octet-stream", body);
    // The first chunk is the first sent bytes. If the body is no longer than sent, the whole body
    // goes out at once and the connection closes.
    response.chunkSize = sent;
    // Longer than any test runs; the next chunk goes with the connection.
    response.chunkDelay = std::chrono::hours(24);
    return response;
}

struct FakeHttpServer::Impl
{
    QTcpServer *server = nullptr;
    // Keyed by routeKey. A later route for the same method and path replaces the earlier one.
    QHash<QString, Responder> routes;
    QList<RecordedRequest> requests;
};

FakeHttpServer::FakeHttpServer(QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->server = new QTcpServer(this);
    // Port 0 lets the system pick a free port, and a failure to listen aborts the test run.
    if (!d->server->listen(QHostAddress::LocalHost, 0))
        qFatal("FakeHttpServer: cannot listen on 127.0.0.1: %s", qPrintable(d->server->errorString()));
    connect(d->server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = d->server->nextPendingConnection()) {
            // Looked up for each request, so routes added after a connection opened still apply to
            // it.
            auto route = [this](const RecordedRequest &request) -> Responder {
                const Responder responder = d->routes.value(routeKey(request.method, request.path));
                if (responder)
                    return responder;
                return [](const RecordedRequest &) { return ScriptedResponse::text(404, "Not Found"); };
            };
            auto record = [this](const RecordedRequest &request) {
                d->requests.append(request);
                emit requestReceived(request);
            };
            // Parented to the QTcpServer, so deleting the server also deletes every open
            // connection.
            new Connection(socket, route, record, d->server);
        }
    });
}

FakeHttpServer::~FakeHttpServer()
{
    // Connections call back into d; they go before it does.
    delete d->server;
}

quint16 FakeHttpServer::port() const
{
    return d->server->serverPort();
}

QUrl FakeHttpServer::url(const QString &path) const
{
    // The path is appended as given, so it needs its own leading slash.
    return QUrl(baseUrl() + path);
}

QString FakeHttpServer::baseUrl() const
{
    // Always the IPv4 loopback address, the one listen() was given.
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void FakeHttpServer::on(const QByteArray &method, const QString &path, ScriptedResponse response)
{
    onRequest(method, path, [response](const RecordedRequest &) { return response; });
}

void FakeHttpServer::onSequence(const QByteArray &method, const QString &path, QList<ScriptedResponse> responses)
{
    Q_ASSERT(!responses.isEmpty());
    // Held in a shared pointer, so every copy of the responder advances the same counter. Example:
    // with responses A and B, successive requests get A, B, B, B.
    auto next = std::make_shared<qsizetype>(0);
    onRequest(method, path, [responses, next](const RecordedRequest &) {
        // Clamps the index to the last response.
        const ScriptedResponse response = responses.at(std::min(*next, responses.size() - 1));
        ++*next;
        return response;
    });
}

void FakeHttpServer::onRequest(const QByteArray &method, const QString &path,
                               std::function<ScriptedResponse(const RecordedRequest &)> responder)
{
    d->routes.insert(routeKey(method, path), std::move(responder));
}

// Returns a copy, in the order the requests were recorded.
QList<RecordedRequest> FakeHttpServer::requests() const
{
    return d->requests;
}

QList<RecordedRequest> FakeHttpServer::requests(const QByteArray &method, const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : d->requests) {
        // The method is compared without case and the path exactly, taken as decoded and without
        // the query.
        if (request.method.compare(method, Qt::CaseInsensitive) == 0 && request.path == path)
            matching.append(request);
    }
    return matching;
}

void FakeHttpServer::clearRequests()
{
    // Only the recorded history is cleared; the routes stay in place.
    d->requests.clear();
}

}
