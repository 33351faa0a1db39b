/*
 * Draws soft box shadows and interpolates them for theme changes. Painting builds a blurred,
 * tinted pixmap once and keeps it in QPixmapCache, so repeated paints mostly just draw it. The
 * interpolation functions return new values, down to single colour channels, and a shadow faded to
 * zero alpha is one that painting skips.
 */
#include "ui/theme/box_shadow.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

#include <cmath>
#include <vector>

namespace {

// Rounds to the nearest step, 10 to 21 at 0.5 giving 16, and clamps so that a t outside 0 to 1
// still yields a valid channel.
int lerpChannel(int a, int b, double t)
{
    return qBound(0, int(std::lround(a + (b - a) * t)), 255);
}

// Separable Gaussian blur of the alpha channel of a premultiplied image.
void blurAlpha(QImage &image, double sigma)
{
    if (sigma <= 0.0)
        return;
    // Three sigmas on each side hold nearly all of the curve; sigma 6 gives radius 18 and 37
    // weights.
    const int radius = int(std::ceil(sigma * 3.0));
    std::vector<double> kernel(size_t(2 * radius + 1));
    double sum = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[size_t(i + radius)] = std::exp(-(i * i) / (2.0 * sigma * sigma));
        sum += kernel[size_t(i + radius)];
    }
    // With weights adding up to 1, areas deep inside the shape keep their full strength.
    for (double &k : kernel)
        k /= sum;

    const int w = image.width();
    const int h = image.height();
    // Works on one byte per pixel, so the image must be Format_Alpha8. Rows are copied one by one
    // because scan lines may be padded.
    std::vector<double> source(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < w; ++x)
            source[size_t(y) * size_t(w) + size_t(x)] = line[x];
    }
    std::vector<double> pass(source.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double acc = 0.0;
            for (int k = -radius; k <= radius; ++k) {
                const int sx = x + k;
                if (sx >= 0 && sx < w)
                    acc += source[size_t(y) * size_t(w) + size_t(sx)] * kernel[size_t(k + radius)];
            }
            pass[size_t(y) * size_t(w) + size_t(x)] = acc;
        }
    }
    // The second pass reads the unrounded result of the first, so rounding happens once. Pixels
    // beyond the edge count as transparent.
    for (int y = 0; y < h; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            double acc = 0.0;
            for (int k = -radius; k <= radius; ++k) {
                const int sy = y + k;
                if (sy >= 0 && sy < h)
                    acc += pass[size_t(sy) * size_t(w) + size_t(x)] * kernel[size_t(k + radius)];
            }
            line[x] = uchar(qBound(0, int(std::lround(acc)), 255));
        }
    }
}

} // namespace

QColor lerpColor(const QColor &a, const QColor &b, double t)
{
    const QColor ra = a.toRgb();
    const QColor rb = b.toRgb();
    return QColor(lerpChannel(ra.red(), rb.red(), t), lerpChannel(ra.green(), rb.green(), t),
                  lerpChannel(ra.blue(), rb.blue(), t), lerpChannel(ra.alpha(), rb.alpha(), t));
}

BoxShadow::BoxShadow(QColor color, QPointF offset, double blurRadius, double spreadRadius)
    : _color(color), _offset(offset), _blurRadius(blurRadius), _spreadRadius(spreadRadius)
{
}

// Colours are compared as 8-bit RGBA, so the same colour given in another colour model still
// matches.
bool BoxShadow::operator==(const BoxShadow &other) const
{
    return _color.rgba() == other._color.rgba() && _offset == other._offset && _blurRadius == other._blurRadius
        && _spreadRadius == other._spreadRadius;
}

BoxShadow BoxShadow::lerp(const BoxShadow &a, const BoxShadow &b, double t)
{
    // Blur is held at zero or above in case t overshoots; spread may be negative.
    return BoxShadow(lerpColor(a._color, b._color, t), a._offset + (b._offset - a._offset) * t,
                     qMax(0.0, a._blurRadius + (b._blurRadius - a._blurRadius) * t),
                     a._spreadRadius + (b._spreadRadius - a._spreadRadius) * t);
}

QList<BoxShadow> BoxShadow::lerpList(const QList<BoxShadow> &a, const QList<BoxShadow> &b, double t)
{
    QList<BoxShadow> result;
    const qsizetype common = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i)
        result << lerp(a.at(i), b.at(i), t);
    // The partner keeps the RGB and drops only the alpha, so the shadow fades without changing
    // hue: alpha 40 is 30 at t = 0.25. At t = 1 it is still in the list, fully transparent.
    for (qsizetype i = common; i < a.size(); ++i) {
        BoxShadow gone = a.at(i);
        QColor faded = gone._color;
        faded.setAlpha(0);
        result << lerp(gone, BoxShadow(faded, gone._offset, gone._blurRadius, gone._spreadRadius), t);
    }
    for (qsizetype i = common; i < b.size(); ++i) {
        BoxShadow coming = b.at(i);
        QColor faded = coming._color;
        faded.setAlpha(0);
        result << lerp(BoxShadow(faded, coming._offset, coming._blurRadius, coming._spreadRadius), coming, t);
    }
    return result;
}

double BoxShadow::extent() const
{
    // 1.5 blur radii are the three sigmas of the blur. The larger offset counts for every side:
    // blur 24 with offset (0, -4) gives 36 + 4 = 40.
    return _blurRadius * 1.5 + qMax(0.0, _spreadRadius) + qMax(qAbs(_offset.x()), qAbs(_offset.y()));
}

// The shadow also covers the area under the box, so the box has to be painted afterwards.
void BoxShadow::paint(QPainter &painter, const QRectF &box, double radius) const
{
    if (_color.alpha() == 0 || box.isEmpty())
        return;
    const QRectF shape = box.adjusted(-_spreadRadius, -_spreadRadius, _spreadRadius, _spreadRadius);
    const double sigma = _blurRadius / 2.0;
    // Room for the whole blur plus one pixel for antialiased edges; less would cut the shadow off
    // in a visible line.
    const int margin = int(std::ceil(sigma * 3.0)) + 1;
    const QSize maskSize(int(std::ceil(shape.width())) + 2 * margin, int(std::ceil(shape.height())) + 2 * margin);
    if (maskSize.width() <= 0 || maskSize.height() <= 0 || maskSize.width() > 8192 || maskSize.height() > 8192)
        return;

    // The offset is left out of the key because it only moves the finished pixmap.
    const QString key = QStringLiteral("halvora-shadow:%1x%2:%3:%4:%5")
                            .arg(maskSize.width())
                            .arg(maskSize.height())
                            .arg(radius)
                            .arg(_blurRadius)
                            .arg(QString::number(_color.rgba(), 16));
    QPixmap shadow;
    if (!QPixmapCache::find(key, &shadow)) {
        QImage mask(maskSize, QImage::Format_Alpha8);
        mask.fill(0);
        {
            // The inner scope ends the painter before the blur accesses the pixels of the mask.
            QPainter mp(&mask);
            mp.setRenderHint(QPainter::Antialiasing);
            mp.setPen(Qt::NoPen);
            mp.setBrush(Qt::black);
            mp.drawRoundedRect(QRectF(margin, margin, shape.width(), shape.height()), radius, radius);
        }
        blurAlpha(mask, sigma);
        QImage tinted(maskSize, QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::transparent);
        {
            QPainter tp(&tinted);
            tp.drawImage(0, 0, mask);
            // SourceIn keeps the mask as coverage and multiplies it by the colour's alpha: mask
            // 128 with alpha 64 gives about 32.
            tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tp.fillRect(tinted.rect(), _color);
        }
        shadow = QPixmap::fromImage(tinted);
        QPixmapCache::insert(key, shadow);
    }
    // Steps back by the margin so that the shape inside the pixmap lands on the box, then applies
    // the offset.
    painter.drawPixmap(QPointF(shape.left() - margin + _offset.x(), shape.top() - margin + _offset.y()), shadow);
}
