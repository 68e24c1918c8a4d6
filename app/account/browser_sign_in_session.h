#pragma once

#include <QCoro/QCoroTask>
#include <QUrl>
#include <chrono>
#include <functional>

// The desktop's stand-in for a web-authentication session: opens the sign-in
// page in the default browser and waits for the back-end's redirect to the
// app's callback scheme, which reaches the program as a deep link. A callback
// is taken only while a session waits, and only once.
class BrowserSignInSession
{
public:
    using UrlOpener = std::function<bool(const QUrl &url)>;

    static constexpr std::chrono::seconds timeLimit{300};

    // Completes with the callback link; fails when the browser cannot be opened,
    // the time limit passes, the session is cancelled or a newer one replaces
    // it. A callback is the newest session's: a replaced one never takes one.
    static QCoro::Task<QUrl> authenticate(QUrl page);
    static bool isWaiting();
    static void cancel();

    // The failures that a sign-in page shows, in English as the logs read them.
    static QString timeLimitMessage();
    static QString noBrowserMessage();

    // How the page is opened; tests record it instead of starting a browser.
    // nullptr restores the default browser.
    static void setUrlOpener(UrlOpener opener);
};
