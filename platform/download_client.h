#pragma once

#include "platform/http_client.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace platform {

// Downloads a file to "<target>.part" and renames it to the target on success;
// the part file is removed on failure or cancel, and the target is never left
// half written. Network failures are HttpException (a status other than 2xx is
// an Http-kind failure naming the status); a file that cannot be written is a
// plain Exception.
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
