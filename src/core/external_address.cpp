/*
 * Parses an address strictly, then judges its scheme and host through the same `isOpenable` that
 * callers can use on a ready URL.
 */
#include "core/external_address.h"

#include <QHostAddress>

namespace core {

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

std::optional<QUrl> ExternalAddress::parseWeb(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!isOpenable(url))
        return std::nullopt;
    return url;
}

bool ExternalAddress::isOpenable(const QUrl &url)
{
    // `https:foo` has a scheme but no host, so it stops here.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

} // namespace core
