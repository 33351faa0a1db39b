/*
 * Fetches images by address, decodes and shrinks them, and keeps them in a memory cache. A load
 * looks in the cache first, then joins a fetch already running for the same address, and only then
 * starts a new one. The fetch fills the cache itself; failures come back as null images and are
 * not cached.
 */
#include "ui/common/network_image_loader.h"

#include "core/service_locator.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>

#include <QCoro/QCoroNetworkReply>

Q_LOGGING_CATEGORY(lcNetworkImage, "halvora.ui.images")

NetworkImageLoader::NetworkImageLoader(QObject *parent)
    : QObject(parent), _network(new QNetworkAccessManager(this)), _cache(kCacheBytes)
{
}

NetworkImageLoader::~NetworkImageLoader() = default;

NetworkImageLoader &NetworkImageLoader::shared()
{
    auto &locator = core::ServiceLocator::instance();
    if (locator.isRegistered<NetworkImageLoader>())
        return locator.get<NetworkImageLoader>();
    // Allocated once and never deleted, so no destructor runs during static teardown.
    static NetworkImageLoader *fallback = new NetworkImageLoader();
    return *fallback;
}

bool NetworkImageLoader::isLoadable(const QString &url)
{
    const QUrl parsed(url);
    if (!parsed.isValid())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http") || scheme == QLatin1String("data");
}

std::optional<QImage> NetworkImageLoader::cached(const QString &url) const
{
    // Returns a copy, since the cache owns the pointer and may evict the image on a later insert.
    if (const QImage *image = _cache.object(url))
        return *image;
    return std::nullopt;
}

core::Task<QImage> NetworkImageLoader::load(QString url)
{
    if (const auto hit = cached(url)) {
        QImage image = *hit;
        co_return image;
    }
    if (!isLoadable(url))
        co_return QImage();
    auto running = _inFlight.constFind(url);
    core::SharedTask<QImage> shared;
    if (running != _inFlight.constEnd()) {
        shared = *running;
    } else {
        shared = core::SharedTask<QImage>(fetch(url));
        _inFlight.insert(url, shared);
    }
    QImage image = co_await shared.result();
    // Once the entry is gone, a failed address can be fetched again, while a loaded one is
    // answered from the cache.
    _inFlight.remove(url);
    co_return image;
}

core::Task<QImage> NetworkImageLoader::fetch(QString url)
{
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(kTimeoutMs);
    // Redirects are followed, except from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = _network->get(request);
    co_await reply;
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        // The address may carry a signed query: log the host only.
        qCDebug(lcNetworkImage) << "Image not loaded from" << QUrl(url).host() << reply->error();
        co_return QImage();
    }
    QImage image;
    if (!image.loadFromData(reply->readAll()))
        co_return QImage();
    // Scaling keeps the proportions: 4000 × 3000 becomes 2048 × 1536.
    if (std::max(image.width(), image.height()) > kMaxSide)
        image = image.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The cost is in bytes, matching the cache limit: a 2048 × 2048 image at 4 bytes per pixel
    // costs 16 MiB, so six fill the cache.
    const qsizetype cost = qMax<qsizetype>(1, image.sizeInBytes());
    _cache.insert(url, new QImage(image), cost);
    co_return image;
}

#include "moc_network_image_loader.cpp"
