#include "ui/theme/app_icon.h"

#include "ui/theme/app_fonts.h"

#include <QFont>
#include <QHash>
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

void AppIcon::paint(QPainter &painter, const QRectF &box, double size, const QColor &color) const
{
    const QPainterPath path = outline(size);
    if (path.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center());
    painter.fillPath(path, color);
    painter.restore();
}
