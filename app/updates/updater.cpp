/*
 * Checks an appcast feed for a release newer than the running version and reports the outcome to
 * listeners and to an UpdateDialogs. The constructor starts a detached loop of background checks,
 * and checkForUpdates runs an interactive one. Both reach check, which fetches the feed over the
 * HttpClient and picks the newest release with newestUpdate. It then notifies listeners before
 * showing a dialog. Each coroutine holds a QPointer to the updater and stops after an await once
 * the updater is destroyed.
 */
#include "app/updates/updater.h"

#include "app/i18n/current_translations.h"
#include "app/updates/update_message_boxes.h"
#include "build_config.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/device_info.h"
#include "platform/exception.h"
#include "platform/http_client.h"
#include "platform/log.h"

#include <QPointer>

namespace {

// Holds the process-wide updater. instance() fills it on first use, and setInstance replaces or
// clears it, which destroys the previous one.
std::unique_ptr<Updater> &sharedUpdater()
{
    static std::unique_ptr<Updater> updater;
    return updater;
}

}

Updater::Updater(QUrl feedUrl, QString currentVersion, platform::Clock &clock, std::unique_ptr<UpdateDialogs> dialogs,
                 std::chrono::milliseconds feedTimeLimit, QObject *parent)
    : QObject(parent), m_feedUrl(std::move(feedUrl)), m_currentVersion(std::move(currentVersion)), m_clock(clock),
      m_dialogs(std::move(dialogs)), m_feedTimeLimit(feedTimeLimit), m_http(std::make_unique<platform::HttpClient>())
{
    // The loop's first check comes only after a full scheduledCheckInterval, not at construction.
    platform::startDetached(runSchedule(), QStringLiteral("Scheduled update check"));
}

Updater::~Updater() = default;

Updater &Updater::instance()
{
    auto &updater = sharedUpdater();
    if (!updater)
        updater = std::make_unique<Updater>(updateFeedURL(), platform::device::appVersion(), platform::Clock::system(),
                                            std::make_unique<UpdateMessageBoxes>());
    return *updater;
}

void Updater::setInstance(std::unique_ptr<Updater> updater)
{
    sharedUpdater() = std::move(updater);
}

QUrl Updater::updateFeedURL()
{
    // Computed once. The path starts with a slash, so resolving it replaces any path the
    // configured host carries.
    static const QUrl url = QUrl(QString::fromUtf8(buildconfig::updateFeedHost))
                                .resolved(QUrl(QStringLiteral("/release/%1/appcast.xml")
                                                   .arg(platform::device::platformName())));
    return url;
}

void Updater::addListener(UpdaterListener *listener)
{
    // Null listeners and ones already added are ignored, so each listener hears an event at most
    // once.
    if (listener && !m_listeners.contains(listener))
        m_listeners.append(listener);
}

void Updater::removeListener(UpdaterListener *listener)
{
    m_listeners.removeAll(listener);
}

QCoro::Task<> Updater::runSchedule()
{
    QPointer self(this);
    // Ends once the updater is destroyed, for example by setInstance, as soon as its pending wait
    // finishes.
    while (self) {
        auto next = checkForUpdatesWithDelay(scheduledCheckInterval);
        co_await next;
    }
}

QCoro::Task<> Updater::checkForUpdatesWithDelay(std::chrono::milliseconds delay)
{
    QPointer self(this);
    auto sleep = m_clock.sleep(delay);
    co_await sleep;
    if (!self)
        co_return;
    auto background = check(false);
    co_await background;
}

QCoro::Task<> Updater::checkForUpdates()
{
    auto interactive = check(true);
    co_await interactive;
}

QCoro::Task<> Updater::check(bool interactive)
{
    QPointer self(this);
    // Listeners are iterated over a copy, so a callback may add or remove listeners.
    for (UpdaterListener *listener : QList(m_listeners))
        listener->onUpdaterCheckingForUpdate();
    std::optional<AppcastItem> update;
    QString failure;
    // The failure as the message box tells it; the English text is for the log.
    QString shownReason;
    try {
        // An invalid address, or any scheme other than http or https, fails before any request is
        // sent.
        if (!m_feedUrl.isValid() || (m_feedUrl.scheme() != QLatin1String("https") && m_feedUrl.scheme() != QLatin1String("http"))) {
            shownReason = t.updateFeedMissing();
            throw Exception(QStringLiteral("No update feed address"));
        }
        platform::HttpRequest request;
        request.url = m_feedUrl;
        request.timeout = m_feedTimeLimit;
        auto send = m_http->send(request);
        const platform::HttpResponse response = co_await send;
        // The updater may have been destroyed during the request. None of its members may be
        // touched then.
        if (!self)
            co_return;
        if (response.status != 200) {
            shownReason = t.updateFeedStatus(response.status);
            throw Exception(QStringLiteral("Update feed answered %1").arg(response.status));
        }
        // Set before parsing so that a malformed feed, which is caught below, is shown to the user
        // as an invalid feed.
        shownReason = t.updateFeedInvalid();
        update = newestUpdate(parseAppcast(response.body), m_currentVersion);
    } catch (const platform::HttpException &error) {
        failure = error.text();
        // Timeouts and other transport failures get separate texts for the user. The log keeps the
        // HTTP error's own text.
        shownReason = error.kind() == platform::HttpException::Kind::Timeout ? t.mode.serverNoAnswer()
                                                                             : t.updateServerUnreachable();
    } catch (...) {
        failure = currentExceptionText(std::current_exception());
    }
    if (!self)
        co_return;

    const QList<UpdaterListener *> listeners = m_listeners;
    if (!failure.isEmpty()) {
        platform::debugLog(QStringLiteral("Update check failed: ") + failure);
        for (UpdaterListener *listener : listeners)
            listener->onUpdaterError(failure);
        if (interactive)
            m_dialogs->showCheckFailed(shownReason);
    } else if (update) {
        for (UpdaterListener *listener : listeners)
            listener->onUpdaterUpdateAvailable(*update);
        // An available update is shown by background and interactive checks alike. The other
        // outcomes are shown only when the check is interactive.
        m_dialogs->showUpdateAvailable(*update, m_currentVersion);
    } else {
        for (UpdaterListener *listener : listeners)
            listener->onUpdaterUpdateNotAvailable();
        if (interactive)
            m_dialogs->showUpToDate(m_currentVersion);
    }
}
