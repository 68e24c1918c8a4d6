/*
 * A process-wide set of claimed paths: construction adds a path only when it is absent, and
 * destruction removes it only when this claim added it.
 */
#include "app/transcription/local/download_claim.h"

#include <QSet>

namespace {

QSet<QString> &claimedPaths()
{
    static QSet<QString> paths;
    return paths;
}

}

DownloadClaim::DownloadClaim(QString targetPath)
{
    if (!claimedPaths().contains(targetPath)) {
        claimedPaths().insert(targetPath);
        m_path = std::move(targetPath);
    }
}

DownloadClaim::~DownloadClaim()
{
    if (isHeld())
        claimedPaths().remove(m_path);
}
