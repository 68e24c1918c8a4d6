#include "app/startup/package_version.h"

#include "platform/device_info.h"

std::optional<QString> PackageVersion::cachedVersion;
const QString PackageVersion::unknownVersion = QStringLiteral("Version Unknown");
std::function<QString()> PackageVersion::platformVersion;

namespace {

QString readPlatformVersion()
{
    if (PackageVersion::platformVersion)
        return PackageVersion::platformVersion();
    return platform::device::appVersion();
}

}

QCoro::Task<QString> PackageVersion::getVersionAsync()
{
    if (!cachedVersion)
        cachedVersion = readPlatformVersion();
    // A copy: co_return of an lvalue that outlives the frame may move from it.
    const QString version = *cachedVersion;
    co_return version;
}
