#include "platform/download_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <filesystem>

namespace platform {

namespace {

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

// Moves the finished part file over the target in one step, so the target is
// either the old file or the whole new one.
void replaceTarget(const QString &partPath, const QString &targetPath)
{
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(partPath).toStdString(), QFile::encodeName(targetPath).toStdString(),
                            error);
    if (error) {
        QFile::remove(partPath);
        throw Exception(QStringLiteral("Could not move the download to %1: %2")
                            .arg(targetPath, QString::fromStdString(error.message())));
    }
}

}

DownloadClient::DownloadClient(QNetworkAccessManager *manager, std::chrono::milliseconds idleTimeout)
    : m_manager(manager ? manager : new QNetworkAccessManager), m_ownsManager(manager == nullptr),
      m_idleTimeout(idleTimeout)
{
}

DownloadClient::~DownloadClient()
{
    // Deleting the manager deletes its replies without a finished signal, and
    // a download waiting on one would never end: end them first.
    cancelAll(QStringLiteral("Download stopped"));
    if (m_ownsManager)
        delete m_manager;
}

void DownloadClient::cancelAll(QString reason)
{
    // A cancel aborts the reply, whose finished signal resumes the download
    // at once; it then leaves the list.
    const QList<CancelToken> running = m_running.values();
    for (CancelToken token : running)
        token.cancel(reason);
}

QCoro::Task<> DownloadClient::download(QUrl url, QString targetPath, Progress onProgress, CancelToken cancel)
{
    if (cancel.isCancelled())
        throw HttpException(HttpException::Kind::Cancelled, cancel.reason());
    const QString folder = QFileInfo(targetPath).absolutePath();
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Could not create the folder %1").arg(folder));

    const QString partPath = targetPath + QStringLiteral(".part");
    auto part = std::make_shared<QFile>(partPath);
    if (!part->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Could not write %1: %2").arg(partPath, part->errorString()));

    HttpRequest request;
    request.url = url;
    request.cancel = cancel;
    request.idleTimeout = m_idleTimeout;
    // Byte counts in the progress stay those of the file itself.
    request.setHeader("Accept-Encoding", "identity");
    HttpBodySink sink;
    sink.accept = [](const HttpResponse &head) { return isSuccess(head.status); };
    sink.write = [part](const QByteArray &data) { return part->write(data) == data.size(); };
    sink.progress = onProgress;

    HttpClient client(m_manager);
    HttpResponse response;
    std::exception_ptr failure;
    const quint64 id = ++m_lastDownload;
    m_running.insert(id, cancel);
    try {
        auto task = client.send(std::move(request), std::move(sink));
        response = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    // Resumed from the event loop or from cancelAll, the destructor's too:
    // this client lives in each.
    m_running.remove(id);

    // A failed write shows in the error state, the last one through close()'s flush.
    QString writeError = part->error() == QFileDevice::NoError ? QString() : part->errorString();
    part->close();
    if (writeError.isEmpty() && part->error() != QFileDevice::NoError)
        writeError = part->errorString();
    if (!failure && isSuccess(response.status) && writeError.isEmpty()) {
        replaceTarget(partPath, targetPath);
        co_return;
    }
    part->remove();
    if (!writeError.isEmpty())
        throw Exception(QStringLiteral("Could not write %1: %2").arg(partPath, writeError));
    if (failure)
        std::rethrow_exception(failure);
    throw HttpException(HttpException::Kind::Http, QStringLiteral("Download failed with status %1").arg(response.status),
                        response.status);
}

}
