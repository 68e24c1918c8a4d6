/*
 * Answers the device questions from the build configuration and QSysInfo, adjusting two of the
 * answers so that callers see a single spelling for each case.
 */
#include "platform/device_info.h"

#include "build_config.h"

#include <QSysInfo>

namespace platform::device {

QString appVersion()
{
    return QString::fromLatin1(buildconfig::appVersion);
}

QString platformName()
{
    return QStringLiteral("linux");
}

QString osName()
{
    return QSysInfo::prettyProductName();
}

QString osVersion()
{
    const QString version = QSysInfo::productVersion();
    // QSysInfo reports "unknown" when it cannot tell the product version, and the kernel version
    // is returned in that case.
    return version == QLatin1String("unknown") ? QSysInfo::kernelVersion() : version;
}

QString cpuArchitecture()
{
    const QString arch = QSysInfo::currentCpuArchitecture();
    // Both spellings of 64-bit ARM come back as "arm64"; any other name passes through unchanged.
    return arch == QLatin1String("arm64") || arch == QLatin1String("aarch64") ? QStringLiteral("arm64") : arch;
}

}
