/*
 * Turns cookies away in both directions: requests get an empty list, and each attempt to store one
 * answers false and keeps nothing.
 */
#include "platform/no_cookie_jar.h"

namespace platform {

QList<QNetworkCookie> NoCookieJar::cookiesForUrl(const QUrl &) const
{
    return {};
}

bool NoCookieJar::setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &)
{
    return false;
}

bool NoCookieJar::insertCookie(const QNetworkCookie &)
{
    return false;
}

bool NoCookieJar::updateCookie(const QNetworkCookie &)
{
    return false;
}

} // namespace platform

#include "moc_no_cookie_jar.cpp"
