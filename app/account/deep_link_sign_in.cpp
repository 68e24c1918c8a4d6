/*
 * Logs every incoming deep link in redacted form and notes when no browser sign-in is waiting for
 * it. The link itself is taken by BrowserSignInSession's own connection to the same signal, so
 * this listener never completes a sign-in.
 */
#include "app/account/deep_link_sign_in.h"

#include "app/account/browser_sign_in_session.h"
#include "platform/deep_links.h"
#include "platform/log.h"

#include <QObject>

void OAuthDeepLinkLogin::initialize()
{
    // Drops any earlier connection first, so calling initialize twice leaves one listener, not
    // two.
    dispose();
    m_subscription = QObject::connect(&platform::DeepLinks::instance(), &platform::DeepLinks::linkReceived,
                                      [](const QUrl &link) {
                                          const QString shown = platform::DeepLinks::redacted(link);
                                          platform::debugLog(QStringLiteral("onAppLink: ") + shown);
                                          platform::debugLog(QStringLiteral("Received deep link: ") + shown);
                                          if (!BrowserSignInSession::isWaiting())
                                              platform::debugLog(QStringLiteral("No active OAuth login session"));
                                      });
}

void OAuthDeepLinkLogin::dispose()
{
    if (m_subscription)
        QObject::disconnect(m_subscription);
    m_subscription = {};
}
