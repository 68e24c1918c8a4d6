#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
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

    // What was wrong with the file when this store was opened; the store then
    // started from the defaults.
    struct OpeningProblem
    {
        enum class Kind {
            // Cut or garbage: kept aside at `path`, never written over.
            unreadable,
            // Nothing in it; `path` is the file itself.
            empty,
            // A folder stands at `path`; it is left there, and nothing can be stored.
            folder,
        };
        Kind kind;
        QString path;
    };
    const std::optional<OpeningProblem> &openingProblem() const { return m_openingProblem; }

    // Called with the reason when a write first fails to reach the file. The
    // value still holds in memory, and the store tries the file again at the
    // next write.
    void setWriteFailureHandler(std::function<void(QString reason)> handler);

private:
    void commit();

    std::unique_ptr<QSettings> m_settings;
    std::optional<OpeningProblem> m_openingProblem;
    std::function<void(QString reason)> m_writeFailureHandler;
};

}
