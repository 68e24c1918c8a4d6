#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSettings;

namespace platform {

// The persistent key-value store shared by every engine of the process:
// strings, booleans and integers. On disk every key carries the prefix
// "murmelo." (the host reads some keys directly by that name). A getter answers
// nothing when the key is absent or holds another kind.
class Preferences
{
public:
    static constexpr const char *keyPrefix = "murmelo.";

    // The file lives under the user's config folder unless a path is given.
    explicit Preferences(const QString &filePath = {});
    ~Preferences();

    static Preferences &instance();
    // Replaces the shared store (tests point it at a temporary file).
    static void setInstance(std::unique_ptr<Preferences> preferences);

    QCoro::Task<std::optional<QString>> getString(QString key);
    QCoro::Task<std::optional<bool>> getBool(QString key);
    QCoro::Task<std::optional<qint64>> getInt(QString key);
    QCoro::Task<bool> containsKey(QString key);
    QCoro::Task<QStringList> keys();

    QCoro::Task<> setString(QString key, QString value);
    QCoro::Task<> setBool(QString key, bool value);
    QCoro::Task<> setInt(QString key, qint64 value);
    QCoro::Task<> remove(QString key);

    // Reads the file again, to see what another writer stored.
    QCoro::Task<> reload();

    QString filePath() const;
    // Where the file that could not be read was kept when this store was
    // opened; the store then started from the defaults.
    const std::optional<QString> &unreadableCopy() const { return m_unreadableCopy; }

private:
    std::unique_ptr<QSettings> m_settings;
    std::optional<QString> m_unreadableCopy;
};

}
