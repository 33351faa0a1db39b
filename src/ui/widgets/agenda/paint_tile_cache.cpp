#include "ui/widgets/agenda/paint_tile_cache.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QTransform>

#include <cmath>

namespace {

// The device scale when the painter draws onto 8-bit premultiplied raster
// pixels at a whole-pixel offset with a uniform scale; 0 otherwise.
double cacheableScale(const QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice())
        return 0;
    if (engine->paintDevice()->devType() != QInternal::Image)
        return 0;
    const QImage::Format format = static_cast<const QImage *>(engine->paintDevice())->format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32)
        return 0;
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return 0;
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale || t.m11() != t.m22() || t.m11() <= 0)
        return 0;
    if (t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return 0;
    return t.m11();
}

// Every pixel at full alpha (a figure with transparent corners stops at the
// first row).
bool isOpaque(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return false;
    }
    return true;
}

} // namespace

void PaintTileCache::paint(QPainter &painter, const QString &key, QSizeF size,
                           const std::function<void(QPainter &)> &draw)
{
    const double scale = cacheableScale(painter);
    const QSize pixels(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)));
    if (scale <= 0 || pixels.isEmpty() || qint64(pixels.width()) * pixels.height() > 4'000'000) {
        draw(painter);
        return;
    }
    const QString full = key + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x')
        + QString::number(size.height()) + QLatin1Char('*') + QString::number(scale) + QLatin1Char('#')
        + QString::number(int(painter.renderHints()));
    QPixmap tile;
    if (!QPixmapCache::find(full, &tile)) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        {
            QPainter inner(&image);
            inner.setRenderHints(painter.renderHints());
            draw(inner);
        }
        // Opaque pixels read the same without the alpha channel, and the
        // copy of an image without one skips the blend.
        if (isOpaque(image))
            image.reinterpretAsFormat(QImage::Format_RGB32);
        tile = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(full, tile);
    }
    painter.drawPixmap(QPointF(0, 0), tile);
}
