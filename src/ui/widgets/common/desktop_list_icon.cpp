/*
 * Draws a fixed 36 by 36 tile icon: a rounded square with the glyph centred on it at size 18. The
 * setters only store values and ask for a repaint; both colours are resolved while painting.
 */
#include "ui/widgets/common/desktop_list_icon.h"

#include "ui/theme/app_palette.h"

#include <QPainter>
#include <QPainterPath>

DesktopListIcon::DesktopListIcon(Params params, QWidget *parent) : QWidget(parent), _params(params)
{
    setObjectName(QStringLiteral("desktop-list-icon"));
    setFixedSize(36, 36);
    // Presses fall through to the widget underneath, so the icon never takes a click from its
    // tile.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DesktopListIcon::setParams(Params params)
{
    _params = params;
    update();
}

void DesktopListIcon::setSelected(bool selected)
{
    if (selected == _params.selected)
        return;
    _params.selected = selected;
    update();
}

ThemeColor DesktopListIcon::effectiveBackground() const
{
    // Selection wins over a custom background; the icon colour ignores selection.
    if (_params.selected)
        return PaletteRole::surface;
    return _params.backgroundColor.value_or(PaletteRole::primarySoft);
}

ThemeColor DesktopListIcon::effectiveIconColor() const
{
    return _params.iconColor.value_or(PaletteRole::primary);
}

void DesktopListIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect().toRectF(), 10, 10);
    painter.fillPath(shape, effectiveBackground().resolve());
    _params.icon.paint(painter, rect().toRectF(), 18, effectiveIconColor().resolve());
}

#include "moc_desktop_list_icon.cpp"
