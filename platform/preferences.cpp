#include "platform/preferences.h"

#include "platform/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

// A JSON file keeps the kinds apart (an INI file reads every value back as text).
bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray data = device.readAll();
    if (data.trimmed().isEmpty())
        return true;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        switch (value.type()) {
        case QJsonValue::Bool:
            map.insert(it.key(), value.toBool());
            break;
        case QJsonValue::Double: {
            const double d = value.toDouble();
            double whole;
            if (std::modf(d, &whole) == 0.0)
                map.insert(it.key(), static_cast<qint64>(d));
            else
                map.insert(it.key(), d);
            break;
        }
        case QJsonValue::String:
            map.insert(it.key(), value.toString());
            break;
        default:
            break;
        }
    }
    return true;
}

// Why the last write of the file failed, as the file said it; empty when it
// did not fail there (a failure before the file is opened leaves it empty).
QString &lastWriteError()
{
    static QString error;
    return error;
}

bool writeJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QVariant &value = it.value();
        switch (value.typeId()) {
        case QMetaType::Bool:
            object.insert(it.key(), value.toBool());
            break;
        case QMetaType::LongLong:
        case QMetaType::Int:
            object.insert(it.key(), value.toLongLong());
            break;
        case QMetaType::Double:
            object.insert(it.key(), value.toDouble());
            break;
        default:
            object.insert(it.key(), value.toString());
            break;
        }
    }
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // QSettings writes into a temporary file and renames it, but does not see a
    // flush that fails as it commits (a full disk): it would rename a cut file
    // over the whole one. Flushed here, a failure keeps the old file.
    auto *file = qobject_cast<QFileDevice *>(&device);
    errno = 0;
    if (device.write(bytes) == bytes.size() && (!file || file->flush()))
        return true;
    // The save file knows that it failed but not why; the system does.
    lastWriteError() = errno ? QString::fromLocal8Bit(std::strerror(errno)) : device.errorString();
    return false;
}

QSettings::Format jsonFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson, Qt::CaseSensitive);
    return format;
}

QString defaultFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return folder + QStringLiteral("/preferences.json");
}

QString prefixed(const QString &key)
{
    return QLatin1String(Preferences::keyPrefix) + key;
}

std::unique_ptr<Preferences> &sharedInstance()
{
    static std::unique_ptr<Preferences> instance;
    return instance;
}

// Moves an unreadable file aside under a dated name beside it; the path of the
// copy, or nothing when it could not be moved.
std::optional<QString> setAside(const QString &path)
{
    const QFileInfo file(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const auto named = [&](const QString &tag) {
        return file.dir().filePath(file.completeBaseName() + QStringLiteral(".unreadable-") + tag + QLatin1Char('.')
                                   + file.suffix());
    };
    QString copy = named(stamp);
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = named(stamp + QLatin1Char('-') + QString::number(n));
    if (!QFile::rename(path, copy))
        return std::nullopt;
    return copy;
}

// Why a write of the file at `path` failed: what the file said, else what
// opening it for a write says now (QSettings keeps the reason to itself).
QString writeFailureReason(const QString &path)
{
    if (!lastWriteError().isEmpty())
        return lastWriteError();
    QSaveFile probe(path);
    if (!probe.open(QIODevice::WriteOnly))
        return probe.errorString();
    probe.cancelWriting();
    return QStringLiteral("The file could not be written");
}

bool holdsNothing(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().trimmed().isEmpty();
}

}

Preferences::Preferences(const QString &filePath)
{
    const QString path = filePath.isEmpty() ? defaultFilePath() : filePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QFileInfo file(path);
    if (file.isDir())
        m_openingProblem = OpeningProblem{OpeningProblem::Kind::folder, path};
    else if (file.exists() && holdsNothing(path))
        m_openingProblem = OpeningProblem{OpeningProblem::Kind::empty, path};
    m_settings = std::make_unique<QSettings>(path, jsonFormat());
    // QSettings writes through a temporary file and a rename, but it writes
    // what it holds: after a failed read that would be only the keys set since,
    // and every other setting would be gone.
    if (m_settings->status() == QSettings::FormatError) {
        m_settings.reset();
        m_openingProblem = OpeningProblem{OpeningProblem::Kind::unreadable, setAside(path).value_or(path)};
        m_settings = std::make_unique<QSettings>(path, jsonFormat());
    }
    if (m_openingProblem)
        platform::consoleLog(QStringLiteral("The preferences could not be read; starting from the defaults"));
}

Preferences::~Preferences() = default;

Preferences &Preferences::instance()
{
    auto &shared = sharedInstance();
    if (!shared)
        shared = std::make_unique<Preferences>();
    return *shared;
}

void Preferences::setInstance(std::unique_ptr<Preferences> preferences)
{
    sharedInstance() = std::move(preferences);
}

QCoro::Task<std::optional<QString>> Preferences::getString(QString key)
{
    const QVariant value = m_settings->value(prefixed(key));
    if (value.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<std::optional<bool>> Preferences::getBool(QString key)
{
    const QVariant value = m_settings->value(prefixed(key));
    if (value.typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return value.toBool();
}

QCoro::Task<std::optional<qint64>> Preferences::getInt(QString key)
{
    const QVariant value = m_settings->value(prefixed(key));
    if (value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Int)
        co_return std::nullopt;
    co_return value.toLongLong();
}

QCoro::Task<bool> Preferences::containsKey(QString key)
{
    co_return m_settings->contains(prefixed(key));
}

QCoro::Task<QStringList> Preferences::keys()
{
    QStringList out;
    const QString prefix = QLatin1String(keyPrefix);
    for (const QString &key : m_settings->allKeys())
        if (key.startsWith(prefix))
            out.append(key.mid(prefix.size()));
    co_return out;
}

QCoro::Task<> Preferences::setString(QString key, QString value)
{
    m_settings->setValue(prefixed(key), value);
    commit();
    co_return;
}

QCoro::Task<> Preferences::setBool(QString key, bool value)
{
    m_settings->setValue(prefixed(key), value);
    commit();
    co_return;
}

QCoro::Task<> Preferences::setInt(QString key, qint64 value)
{
    m_settings->setValue(prefixed(key), value);
    commit();
    co_return;
}

QCoro::Task<> Preferences::remove(QString key)
{
    m_settings->remove(prefixed(key));
    commit();
    co_return;
}

QCoro::Task<> Preferences::reload()
{
    m_settings->sync();
    co_return;
}

void Preferences::setWriteFailureHandler(std::function<void(QString reason)> handler)
{
    m_writeFailureHandler = std::move(handler);
}

void Preferences::commit()
{
    // QSettings keeps its first error: a failure is told once, and a store
    // that opened on a folder has said so already.
    const bool fine = m_settings->status() == QSettings::NoError;
    lastWriteError().clear();
    m_settings->sync();
    if (!fine || m_settings->status() == QSettings::NoError)
        return;
    const QString reason = writeFailureReason(m_settings->fileName());
    platform::consoleLog(QStringLiteral("The preferences could not be saved: ") + reason);
    if (m_writeFailureHandler)
        m_writeFailureHandler(reason);
}

QString Preferences::filePath() const
{
    return m_settings->fileName();
}

}
