#pragma once

#include "app_export.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>

namespace platform {

// The API client keeps no cookies: nothing a server sets may carry over between
// requests, or from one signed-in account to the next.
class APP_EXPORT NoCookieJar final : public QNetworkCookieJar
{
    Q_OBJECT

public:
    using QNetworkCookieJar::QNetworkCookieJar;

    QList<QNetworkCookie> cookiesForUrl(const QUrl &url) const override;
    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url) override;
    bool insertCookie(const QNetworkCookie &cookie) override;
    bool updateCookie(const QNetworkCookie &cookie) override;
};

} // namespace platform
