#pragma once

#include <QString>

// One download per model file at a time in the whole process: every service
// instance may start one, and two downloads of one model would write the same
// part file. Released when the claim goes away.
class DownloadClaim
{
public:
    // Holds nothing when another download already holds `targetPath`.
    explicit DownloadClaim(QString targetPath);
    ~DownloadClaim();
    DownloadClaim(const DownloadClaim &) = delete;
    DownloadClaim &operator=(const DownloadClaim &) = delete;

    bool isHeld() const { return !m_path.isEmpty(); }

private:
    QString m_path;
};
