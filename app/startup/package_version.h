#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// The application's version, read from the platform once per engine.
class PackageVersion
{
public:
    // Null until the first getVersionAsync; readers that cannot wait show
    // unknownVersion meanwhile.
    static std::optional<QString> cachedVersion;
    static const QString unknownVersion;

    static QCoro::Task<QString> getVersionAsync();

    // Where the version comes from; tests give their own.
    static std::function<QString()> platformVersion;
};
