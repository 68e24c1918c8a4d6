#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace platform {

// Shared between the one who starts a download and the one who may cancel it.
class CancelToken
{
public:
    CancelToken();
    void cancel();
    bool isCancelled() const;
    // Runs `callback` once when cancelled (at once when already cancelled).
    void onCancel(std::function<void()> callback);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Downloads a file to "<target>.part" and renames it to the target on success;
// the part file is removed on failure or cancel, and the target is never left
// half written. Failures are HttpException (a status other than 2xx is an
// Http-kind failure naming the status).
class DownloadClient
{
public:
    // received and total bytes; total is -1 when the server does not say.
    using Progress = std::function<void(qint64 received, qint64 total)>;

    explicit DownloadClient(QNetworkAccessManager *manager = nullptr);
    ~DownloadClient();

    QCoro::Task<> download(QUrl url, QString targetPath, Progress onProgress = {}, CancelToken cancel = {});

private:
    QNetworkAccessManager *m_manager;
    bool m_ownsManager;
};

}
