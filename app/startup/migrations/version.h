#pragma once

#include <QString>

// An application version as major.minor.patch, compared numerically.
struct Version
{
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;

    // Negative, zero or positive as this version is lower, equal or higher.
    int compareTo(const Version &other) const;
    QString toString() const;

    // Reads "1", "1.2", "1.2.3" or "1.2.3.4" (parts after the third are ignored);
    // a build suffix after "+" is ignored, missing parts are 0. Fails with an
    // Exception when a part is not a decimal integer.
    static Version parse(const QString &text);
};
