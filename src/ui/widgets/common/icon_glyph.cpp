/*
 * Paints one icon in a fixed square, its own size and colour winning over the defaults. Setters
 * that can change the square also tell the layout; the others only repaint.
 */
#include "ui/widgets/common/icon_glyph.h"

#include <QPainter>

#include <cmath>

IconGlyph::IconGlyph(AppIcon icon, std::optional<double> size, std::optional<ThemeColor> color, QWidget *parent)
    : QWidget(parent), _icon(icon), _size(size), _color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconGlyph::setIcon(AppIcon icon)
{
    if (icon == _icon)
        return;
    _icon = icon;
    update();
}

void IconGlyph::setIconSize(std::optional<double> size)
{
    _size = size;
    updateGeometry();
    update();
}

void IconGlyph::setColor(std::optional<ThemeColor> color)
{
    _color = color;
    update();
}

void IconGlyph::setDefaults(double size, ThemeColor color)
{
    // Stored even while the glyph has its own values, so clearing those later falls back to these.
    _defaultSize = size;
    _defaultColor = color;
    updateGeometry();
    update();
}

QSize IconGlyph::sizeHint() const
{
    // Rounded up so a fractional size is not cut: 18.5 asks for 19 px, while the icon is still
    // painted at 18.5.
    const int side = int(std::ceil(effectiveSize()));
    return QSize(side, side);
}

void IconGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    _icon.paint(painter, rect(), effectiveSize(), effectiveColor().resolve());
}

#include "moc_icon_glyph.cpp"
