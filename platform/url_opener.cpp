/*
 * Checks an address against the allowed schemes before handing it to QDesktopServices, throwing
 * instead of opening anything else.
 */
#include "platform/url_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

void openUrl(const QString &address)
{
    // Strict mode marks a malformed address invalid instead of correcting it while parsing.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        throw UrlRefusedException(QStringLiteral("Refused to open an address that is not a valid URL"));
    const QString scheme = url.scheme();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!web && scheme != QLatin1String("mailto"))
        throw UrlRefusedException(QStringLiteral("Refused to open an address with the scheme \"%1\"").arg(scheme));
    // mailto addresses have no host, so only web addresses need one.
    if (web && url.host().isEmpty())
        throw UrlRefusedException(QStringLiteral("Refused to open a web address without a host"));
    if (!QDesktopServices::openUrl(url))
        throw Exception(QStringLiteral("The default browser could not open the address"));
}

}
