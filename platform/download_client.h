#pragma once

#include "platform/http_client.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace platform {

// Downloads a file to "<target>.part" and renames it to the target on success;
// the part file is removed on failure or cancel, and the target is never left
// half written. Network failures are HttpException (a status other than 2xx is
// an Http-kind failure naming the status); a file that cannot be written is a
// plain Exception. Destroying the client ends its running downloads as
// cancelled, so no caller waits on a reply that is gone.
class DownloadClient
{
public:
    // received and total bytes; total is -1 when the server does not say.
    using Progress = std::function<void(qint64 received, qint64 total)>;

    // A connection that dies without a reset (dropped Wi-Fi, a NAT that forgot
    // it) stays open and silent: a download that receives nothing for this long
    // fails with a Timeout. A slow download runs as long as bytes keep coming.
    static constexpr std::chrono::milliseconds defaultIdleTimeout = std::chrono::seconds(30);

    explicit DownloadClient(QNetworkAccessManager *manager = nullptr,
                            std::chrono::milliseconds idleTimeout = defaultIdleTimeout);
    ~DownloadClient();

    QCoro::Task<> download(QUrl url, QString targetPath, Progress onProgress = {}, CancelToken cancel = {});
    bool isDownloading() const { return !m_running.isEmpty(); }
    // Cancels every running download with `reason`; each ends before this returns.
    void cancelAll(QString reason);

private:
    QNetworkAccessManager *m_manager;
    bool m_ownsManager;
    std::chrono::milliseconds m_idleTimeout;
    // The running downloads' tokens, by a number of their own.
    QHash<quint64, CancelToken> m_running;
    quint64 m_lastDownload = 0;
};

}
