/*
 * Keeps at most one browser sign-in session in process-wide state. authenticate opens the page,
 * starts a detached timer and waits on a Completer that the deep-link handler completes with the
 * callback link. Every ending goes through endWith or takeCallback. Each of these first detaches
 * the completer from the session, so a second ending finds nothing left to settle. The session id
 * makes a late timer from a replaced session do nothing.
 */
#include "app/account/browser_sign_in_session.h"

#include "app/support/completer.h"
#include "app/support/service_clock.h"
#include "platform/clock.h"
#include "platform/deep_links.h"
#include "platform/detached.h"
#include "platform/exception.h"

#include "platform/url_opener.h"

#include <memory>

namespace {

struct Session
{
    quint64 id = 0;
    std::shared_ptr<Completer> done;
    std::shared_ptr<QUrl> callback;
};

struct State
{
    Session current;
    quint64 lastId = 0;
    BrowserSignInSession::UrlOpener opener;
    bool subscribed = false;
};

State &state()
{
    static State s;
    return s;
}

bool openInBrowser(const QUrl &url)
{
    // Only web pages: the opener also takes mailto, which a sign-in never uses.
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        return false;
    try {
        platform::openUrl(url.toString(QUrl::FullyEncoded));
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

// Stores the link before completing, so authenticate reads it once its wait resumes. A link that
// arrives while no session waits is dropped.
void takeCallback(const QUrl &link)
{
    Session &session = state().current;
    if (!session.done || session.done->isDone())
        return;
    *session.callback = link;
    const auto done = session.done;
    // Reset before completing, so anything that runs from complete() sees isWaiting as false.
    session.done.reset();
    done->complete();
}

// Ends only the session whose id matches, so the timer of an older, replaced session does nothing
// when it expires. An empty state is skipped because its done is null.
void endWith(quint64 id, const QString &reason)
{
    Session &session = state().current;
    if (session.id != id || !session.done || session.done->isDone())
        return;
    const auto done = session.done;
    session.done.reset();
    done->fail(std::make_exception_ptr(Exception(reason)));
}

QCoro::Task<> expireAfterTimeLimit(quint64 id)
{
    co_await serviceClock().sleep(BrowserSignInSession::timeLimit);
    endWith(id, BrowserSignInSession::timeLimitMessage());
}

}

void BrowserSignInSession::setUrlOpener(UrlOpener opener)
{
    state().opener = std::move(opener);
}

QString BrowserSignInSession::timeLimitMessage()
{
    return QStringLiteral("The sign-in took longer than %1 seconds").arg(timeLimit.count());
}

QString BrowserSignInSession::noBrowserMessage()
{
    return QStringLiteral("Cannot open the sign-in page in the browser");
}

bool BrowserSignInSession::isWaiting()
{
    const auto &done = state().current.done;
    return done && !done->isDone();
}

void BrowserSignInSession::cancel()
{
    endWith(state().current.id, QStringLiteral("The sign-in was cancelled"));
}

QCoro::Task<QUrl> BrowserSignInSession::authenticate(QUrl page)
{
    State &s = state();
    if (!s.subscribed) {
        QObject::connect(&platform::DeepLinks::instance(), &platform::DeepLinks::linkReceived, &takeCallback);
        s.subscribed = true;
    }
    // The user may have closed the page of the one that waits: the newer one
    // takes its place, and the next callback is the newer one's.
    endWith(s.current.id, QStringLiteral("A newer sign-in took its place"));

    // Ids start at 1 and only grow. Id 0 belongs to the initial empty session, which holds no
    // completer.
    const quint64 id = ++s.lastId;
    const auto done = std::make_shared<Completer>();
    const auto callback = std::make_shared<QUrl>();
    s.current = Session{id, done, callback};

    // When no test opener is set, the page opens in the system browser, which takes only http and
    // https links.
    const UrlOpener opener = s.opener ? s.opener : UrlOpener(&openInBrowser);
    if (!opener(page))
        endWith(id, noBrowserMessage());
    else
        platform::startDetached(expireAfterTimeLimit(id), QStringLiteral("Sign-in time limit"));

    co_await done->wait();
    co_return *callback;
}
