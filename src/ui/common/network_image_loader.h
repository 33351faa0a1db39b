#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

class QNetworkAccessManager;

// Loads the pictures screens show from the network (profile photos, note
// images) on a client of its own without credentials, keeping decoded images
// in a bounded memory cache. A failed load answers a null image; callers then
// show their fallback (initials for avatars) and a new address loads again.
class APP_EXPORT NetworkImageLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTimeoutMs = 15000;
    static constexpr int kCacheBytes = 96 * 1024 * 1024;
    // Pictures are kept no larger than this on their longer side: a phone
    // photo decoded whole (48 MB) would not fit the cache, and a screen
    // showing it again (the other layout after a resize) would have to fetch
    // it once more, from an address that may have expired by then.
    static constexpr int kMaxSide = 2048;

    explicit NetworkImageLoader(QObject *parent = nullptr);
    ~NetworkImageLoader() override;

    // The loader of the service locator when one is registered, else one made
    // on first use.
    static NetworkImageLoader &shared();

    // Only http, https and data addresses are fetched.
    static bool isLoadable(const QString &url);

    // The decoded image already in memory, if any.
    std::optional<QImage> cached(const QString &url) const;
    // The image at `url`, or a null image when it cannot be loaded. Requests
    // for an address already being fetched share that fetch.
    core::Task<QImage> load(QString url);

private:
    core::Task<QImage> fetch(QString url);

    QNetworkAccessManager *_network;
    QCache<QString, QImage> _cache;
    QHash<QString, core::SharedTask<QImage>> _inFlight;
};
