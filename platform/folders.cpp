/*
 * Resolves the per-user folders, creating the private runtime ones with mode 0700 and refusing any
 * that fail the lstat checks. The private chain is runtime base, then app folder, then recordings;
 * each is created and checked in that order, so a parent is vetted before its child.
 * existingRecordings walks the same paths without creating anything and returns nothing when the
 * recordings folder is absent.
 */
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

// Checks that `path` is a real folder of ours that nobody else can enter.
void checkPrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // lstat rather than stat, so a symbolic link is reported as itself, fails S_ISDIR and is
    // refused instead of followed.
    if (::lstat(native.constData(), &info) != 0)
        throw Exception(QStringLiteral("Cannot read folder %1").arg(path));
    if (!S_ISDIR(info.st_mode))
        throw Exception(QStringLiteral("Not a private folder: %1").arg(path));
    if (info.st_uid != ::getuid())
        throw Exception(QStringLiteral("Folder is owned by another user: %1").arg(path));
    // Open group or other bits are removed rather than refused: for example, mode 0755 becomes
    // 0700. Only a failed chmod throws.
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw Exception(QStringLiteral("Cannot make folder private: %1").arg(path));
}

// Creates `path` with mode 0700 when absent, then checks it.
void ensurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is not an error here; an existing path still goes through the checks, and they decide
    // whether it may be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw Exception(QStringLiteral("Cannot create folder %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    checkPrivateFolder(path);
}

bool exists(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The base the private folders live in: the runtime folder, else our own one
// under the temp location (`create`: made when absent).
QString runtimeBase(bool create)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An unset, empty or missing runtime folder falls back to the per-uid folder under the temp
    // location.
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime;
    const QString own = QDir::tempPath() + QStringLiteral("/murmelo-") + QString::number(::getuid());
    if (create)
        ensurePrivateFolder(own);
    return own;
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
    const QString app = runtimeBase(true) + QStringLiteral("/murmelo");
    ensurePrivateFolder(app);
    return app;
}

QString recordings()
{
    const QString folder = privateRuntime() + QStringLiteral("/recordings");
    ensurePrivateFolder(folder);
    return folder;
}

std::optional<QString> existingRecordings()
{
    const QString app = runtimeBase(false) + QStringLiteral("/murmelo");
    const QString folder = app + QStringLiteral("/recordings");
    if (!exists(folder))
        return std::nullopt;
    checkPrivateFolder(app);
    checkPrivateFolder(folder);
    return folder;
}

}
