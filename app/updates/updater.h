#pragma once

#include "app/updates/appcast.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <memory>

namespace platform {
class Clock;
class HttpClient;
}

// Receives the update checker's events.
class UpdaterListener
{
public:
    virtual ~UpdaterListener() = default;
    virtual void onUpdaterCheckingForUpdate() {}
    virtual void onUpdaterUpdateAvailable(const AppcastItem &) {}
    virtual void onUpdaterUpdateNotAvailable() {}
    virtual void onUpdaterError(const QString &) {}
};

// How the outcome of a check is shown; the interactive check shows every
// outcome, the background check only an available update.
class UpdateDialogs
{
public:
    virtual ~UpdateDialogs() = default;
    virtual void showUpdateAvailable(const AppcastItem &item, const QString &currentVersion) = 0;
    virtual void showUpToDate(const QString &currentVersion) = 0;
    virtual void showCheckFailed(const QString &reason) = 0;
};

// Checks the appcast feed for a newer release: once a day on its own, after a
// delay at start and when the user asks. It reports an update and offers its
// download page; it never installs anything by itself.
class Updater : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds scheduledCheckInterval{86400};
    // A feed that has not answered by then is not coming.
    static constexpr std::chrono::milliseconds defaultFeedTimeLimit = std::chrono::seconds(30);

    Updater(QUrl feedUrl, QString currentVersion, platform::Clock &clock, std::unique_ptr<UpdateDialogs> dialogs,
            std::chrono::milliseconds feedTimeLimit = defaultFeedTimeLimit, QObject *parent = nullptr);
    ~Updater() override;

    static Updater &instance();
    static void setInstance(std::unique_ptr<Updater> updater);
    // "<feed host>/release/<platform>/appcast.xml"; the host is fixed at build time.
    static QUrl updateFeedURL();

    // Waits `delay`, then checks in the background.
    QCoro::Task<> checkForUpdatesWithDelay(std::chrono::milliseconds delay);
    // Checks and shows the outcome, also when there is no update.
    QCoro::Task<> checkForUpdates();

    void addListener(UpdaterListener *listener);
    void removeListener(UpdaterListener *listener);

    const QUrl &feedUrl() const { return m_feedUrl; }

private:
    QCoro::Task<> check(bool interactive);
    QCoro::Task<> runSchedule();

    QUrl m_feedUrl;
    QString m_currentVersion;
    platform::Clock &m_clock;
    std::unique_ptr<UpdateDialogs> m_dialogs;
    std::chrono::milliseconds m_feedTimeLimit;
    std::unique_ptr<platform::HttpClient> m_http;
    QList<UpdaterListener *> m_listeners;
};
