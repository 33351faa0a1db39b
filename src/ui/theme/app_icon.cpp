#include "ui/theme/app_icon.h"

#include "ui/theme/app_fonts.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

struct OutlineKey {
    char16_t codePoint;
    int font;
    int size100;
    bool operator==(const OutlineKey &other) const = default;
};

size_t qHash(const OutlineKey &key, size_t seed = 0)
{
    return qHashMulti(seed, int(key.codePoint), key.font, key.size100);
}

} // namespace

QPainterPath AppIcon::outline(double size) const
{
    static QHash<OutlineKey, QPainterPath> cache;
    if (isNull() || size <= 0)
        return {};
    const OutlineKey key{_codePoint, int(_font), int(std::lround(size * 100))};
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;

    // Outlines are kept for the life of the program: the bundled faces must be
    // in before the first one is made, or an icon drawn early would stay an
    // empty box. Loading is done once; later calls return at once.
    AppFonts::loadAll();
    QFont font(_font == Font::material ? AppFonts::materialFamily() : AppFonts::iconFamily());
    // Outlines are drawn at a large size and scaled, so icons keep their
    // proportions at fractional sizes.
    constexpr int kReference = 256;
    font.setPixelSize(kReference);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoFontMerging);
    QPainterPath path;
    path.addText(QPointF(0, 0), font, QString(QChar(_codePoint)));
    const QRectF bounds = path.boundingRect();
    QTransform transform;
    transform.scale(size / kReference, size / kReference);
    transform.translate(-bounds.center().x(), -bounds.center().y());
    path = transform.map(path);
    cache.insert(key, path);
    return path;
}

namespace {

// An icon drawn once, in its colour, at one sixteenth of a pixel of offset.
struct ImageKey {
    char16_t codePoint;
    int font;
    int size100;
    QRgb color;
    int offsetX;
    int offsetY;
    bool operator==(const ImageKey &other) const = default;
};

size_t qHash(const ImageKey &key, size_t seed = 0)
{
    return qHashMulti(seed, int(key.codePoint), key.font, key.size100, key.color, key.offsetX, key.offsetY);
}

constexpr int kOffsetSteps = 16;
constexpr qsizetype kImageCacheLimit = 4000;

} // namespace

void AppIcon::paint(QPainter &painter, const QRectF &box, double size, const QColor &color) const
{
    const QPainterPath path = outline(size);
    if (path.isEmpty())
        return;
    // Where the painter only moves what it draws (no scaling, as on a screen
    // at 100 %), the filled outline is kept as an image per colour and
    // sub-pixel offset: pages repaint every icon on each step of a resize, and
    // filling glyph outlines is most of what an icon costs.
    if (painter.deviceTransform().type() <= QTransform::TxTranslate
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver) {
        static QHash<ImageKey, QImage> images;
        const QPointF centre = painter.worldTransform().map(box.center());
        const QRectF bounds = path.boundingRect().translated(centre);
        const double left = std::floor(bounds.left());
        const double top = std::floor(bounds.top());
        const int offsetX = int(std::lround((centre.x() - left) * kOffsetSteps));
        const int offsetY = int(std::lround((centre.y() - top) * kOffsetSteps));
        const ImageKey key{_codePoint, int(_font), int(std::lround(size * 100)), color.rgba(), offsetX, offsetY};
        auto found = images.constFind(key);
        if (found == images.constEnd()) {
            if (images.size() >= kImageCacheLimit)
                images.clear();
            const QPointF at(double(offsetX) / kOffsetSteps, double(offsetY) / kOffsetSteps);
            const QRectF drawn = path.boundingRect().translated(at);
            QImage image(int(std::ceil(drawn.right())) + 1, int(std::ceil(drawn.bottom())) + 1,
                         QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter onImage(&image);
            onImage.setRenderHint(QPainter::Antialiasing);
            onImage.translate(at);
            onImage.fillPath(path, color);
            onImage.end();
            found = images.insert(key, image);
        }
        painter.save();
        painter.setWorldTransform(QTransform());
        painter.drawImage(QPointF(left, top), *found);
        painter.restore();
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center());
    painter.fillPath(path, color);
    painter.restore();
}
