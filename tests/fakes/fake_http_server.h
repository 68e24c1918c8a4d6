#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace fakes {

struct RecordedPart
{
    QString name;
    QString fileName;
    QString contentType;
    QByteArray data;
};

struct RecordedRequest
{
    QByteArray method;
    QString path;          // without the query
    QUrlQuery query;
    QString rawQuery;      // as sent, to check the order of fields
    QList<QPair<QByteArray, QByteArray>> headers;  // as sent, in order
    QByteArray body;
    QList<RecordedPart> parts;  // parsed when the body is multipart/form-data

    // The first header of that name (compared without case), or empty.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

struct ScriptedResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::chrono::milliseconds delay{0};  // before the answer starts
    bool dropConnection = false;         // close the connection without an answer
    // Slow streams: send the body in chunks of this size with this pause between them.
    qint64 chunkSize = 0;
    std::chrono::milliseconds chunkDelay{0};

    static ScriptedResponse json(int status, const QByteArray &body);
    static ScriptedResponse text(int status, const QByteArray &body);
    // The connection is closed without an answer.
    static ScriptedResponse dropped();
    // The head and the first `sent` bytes of `body`, then nothing on a
    // connection that stays open, like a link that died without a reset.
    static ScriptedResponse silentAfter(const QByteArray &body, qint64 sent);
};

// An HTTP/1.1 server on 127.0.0.1 on a free port that answers scripted
// responses per method and path and records every request it receives.
// An unscripted request gets 404.
class FakeHttpServer : public QObject
{
    Q_OBJECT

public:
    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>" + path.
    QUrl url(const QString &path = {}) const;
    QString baseUrl() const;

    // The same answer every time.
    void on(const QByteArray &method, const QString &path, ScriptedResponse response);
    // Answers in order; the last one repeats.
    void onSequence(const QByteArray &method, const QString &path, QList<ScriptedResponse> responses);
    // Computes the answer from the request.
    void onRequest(const QByteArray &method, const QString &path,
                   std::function<ScriptedResponse(const RecordedRequest &)> responder);

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requests(const QByteArray &method, const QString &path) const;
    void clearRequests();

signals:
    void requestReceived(const fakes::RecordedRequest &request);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}
