#include "platform/folders.h"

#include "platform/exception.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::folders {
namespace {

// Creates `path` with mode 0700 when absent and checks that it is a real folder
// of ours that nobody else can enter.
void ensurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw Exception(QStringLiteral("Cannot create folder %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        throw Exception(QStringLiteral("Cannot read folder %1").arg(path));
    if (!S_ISDIR(info.st_mode))
        throw Exception(QStringLiteral("Not a private folder: %1").arg(path));
    if (info.st_uid != ::getuid())
        throw Exception(QStringLiteral("Folder is owned by another user: %1").arg(path));
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw Exception(QStringLiteral("Cannot make folder private: %1").arg(path));
}

}

QString applicationSupport()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(path);
    return path;
}

QString privateRuntime()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir(base).exists()) {
        base = QDir::tempPath() + QStringLiteral("/murmelo-") + QString::number(::getuid());
        ensurePrivateFolder(base);
    }
    const QString app = base + QStringLiteral("/murmelo");
    ensurePrivateFolder(app);
    return app;
}

QString recordings()
{
    const QString folder = privateRuntime() + QStringLiteral("/recordings");
    ensurePrivateFolder(folder);
    return folder;
}

}
