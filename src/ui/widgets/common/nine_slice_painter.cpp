#include "ui/widgets/common/nine_slice_painter.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

struct ImageKey {
    NineSlicePainter::Key box;
    int scale;
    bool operator==(const ImageKey &other) const = default;
};

size_t qHash(const ImageKey &key, size_t seed = 0)
{
    return qHashMulti(seed, reinterpret_cast<quintptr>(key.box.draw), key.box.radius, key.box.first, key.box.second,
                      key.box.width, key.scale);
}

constexpr qsizetype kCacheLimit = 256;

// A box drawn at its smallest size, and how far in from each side its edges
// differ from the inside (in logical pixels): only that band is stretched
// along the edges, the rest is filled like the inside.
struct Slices {
    QImage image;
    int band = 0;
};

QHash<ImageKey, Slices> &images()
{
    static QHash<ImageKey, Slices> cache;
    return cache;
}

// The rows (or columns) from the outside of one straight edge, in device
// pixels, before the edge takes the inside's colour for good.
int edgeBand(const QImage &image, int across, QPoint from, QPoint step)
{
    const QRgb inside = image.pixel(image.width() / 2, image.height() / 2);
    int band = across;
    for (int i = across - 1; i >= 0; --i) {
        const QPoint at = from + step * i;
        if (image.pixel(at) != inside)
            break;
        band = i;
    }
    return band;
}

// The whole device pixels one logical pixel covers, or 0 where the painter
// does more than move and scale by a whole number.
int wholeScale(const QPainter &painter)
{
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() != device.m22())
        return 0;
    const double scale = device.m11();
    const int whole = int(std::lround(scale));
    if (whole < 1 || whole > 4 || scale != double(whole))
        return 0;
    if (device.dx() != std::round(device.dx()) || device.dy() != std::round(device.dy()))
        return 0;
    return whole;
}

} // namespace

int NineSlicePainter::cornerSide(const Key &key)
{
    return int(std::ceil(qMax(0.0, key.radius) + qMax(0.0, key.width))) + 1;
}

bool NineSlicePainter::copies(const QPainter &painter, const QRect &rect, const Key &key)
{
    const int corner = cornerSide(key);
    return rect.width() >= 2 * corner + 1 && rect.height() >= 2 * corner + 1 && painter.opacity() == 1.0
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver && wholeScale(painter) > 0;
}

qsizetype NineSlicePainter::cachedImages()
{
    return images().size();
}

void NineSlicePainter::paint(QPainter &painter, const QRect &rect, const Key &key)
{
    if (!key.draw)
        return;
    if (!copies(painter, rect, key)) {
        painter.save();
        key.draw(painter, rect.toRectF(), key);
        painter.restore();
        return;
    }
    const int scale = wholeScale(painter);
    const int corner = cornerSide(key);
    const int side = 2 * corner + 1;
    const ImageKey imageKey{key, scale};
    auto found = images().constFind(imageKey);
    if (found == images().constEnd()) {
        if (images().size() >= kCacheLimit)
            images().clear();
        QImage image(side * scale, side * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter onImage(&image);
        onImage.scale(scale, scale);
        key.draw(onImage, QRectF(0, 0, side, side), key);
        onImage.end();
        const int across = corner * scale;
        const int middle = corner * scale;
        const int last = side * scale - 1;
        const int band = std::max({edgeBand(image, across, QPoint(middle, 0), QPoint(0, 1)),
                                   edgeBand(image, across, QPoint(middle, last), QPoint(0, -1)),
                                   edgeBand(image, across, QPoint(0, middle), QPoint(1, 0)),
                                   edgeBand(image, across, QPoint(last, middle), QPoint(-1, 0))});
        found = images().insert(imageKey, Slices{image, (band + scale - 1) / scale});
    }
    const QImage &image = found->image;

    // Logical rectangles of the box and the image's pixels they come from.
    const int x = rect.x();
    const int y = rect.y();
    const int w = rect.width();
    const int h = rect.height();
    const int c = corner;
    const int b = found->band;
    const int s = scale;
    const int far = (c + 1) * s; // where the image's right and bottom corners start
    auto piece = [&](int tx, int ty, int tw, int th, int sx, int sy, int sw, int sh) {
        if (tw > 0 && th > 0)
            painter.drawImage(QRectF(tx, ty, tw, th), image, QRectF(sx, sy, sw, sh));
    };
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    piece(x, y, c, c, 0, 0, c * s, c * s);
    piece(x + w - c, y, c, c, far, 0, c * s, c * s);
    piece(x, y + h - c, c, c, 0, far, c * s, c * s);
    piece(x + w - c, y + h - c, c, c, far, far, c * s, c * s);
    // The edges' outer bands, stretched from the image's middle row or column.
    const int sideDevice = side * s;
    piece(x + c, y, w - 2 * c, b, c * s, 0, s, b * s);
    piece(x + c, y + h - b, w - 2 * c, b, c * s, sideDevice - b * s, s, b * s);
    piece(x, y + c, b, h - 2 * c, 0, c * s, b * s, s);
    piece(x + w - b, y + c, b, h - 2 * c, sideDevice - b * s, c * s, b * s, s);
    // The inside, in three rectangles that do not overlap: the middle rows
    // between the side bands, and the parts between the corners above and
    // below them.
    const QRgb inside = image.pixel(c * s, c * s);
    const QRect parts[] = {QRect(x + b, y + c, w - 2 * b, h - 2 * c), QRect(x + c, y + b, w - 2 * c, c - b),
                           QRect(x + c, y + h - c, w - 2 * c, c - b)};
    for (const QRect &part : parts) {
        if (part.isEmpty())
            continue;
        if (qAlpha(inside) == 255)
            painter.fillRect(part, QColor::fromRgb(inside));
        else if (qAlpha(inside) > 0)
            piece(part.x(), part.y(), part.width(), part.height(), c * s, c * s, s, s);
    }
    painter.restore();
}
