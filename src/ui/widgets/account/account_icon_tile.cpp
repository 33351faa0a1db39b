/*
 * Fixes the widget to a whole-pixel square, paints the rounded background through NineSlicePainter
 * and puts the icon on top. The colours are kept as ThemeColor and resolved at paint time, not in
 * the constructor. drawSquare reads nothing but its arguments, so whatever shapes the background
 * has to travel in the key.
 */
#include "ui/widgets/account/account_icon_tile.h"

#include "ui/widgets/common/nine_slice_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

void drawSquare(QPainter &painter, const QRectF &box, const NineSlicePainter::Key &key)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, key.radius, key.radius);
    painter.fillPath(shape, QColor::fromRgba(key.first));
}

} // namespace

AccountIconTile::AccountIconTile(Params params, QWidget *parent) : QWidget(parent), _params(params)
{
    // Rounded up so that a fractional size still fits: 40.5 gives 41.
    const int side = int(std::ceil(_params.size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AccountIconTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF box = rect().toRectF();
    // The corner radius follows the size: 40 gives 11.2.
    NineSlicePainter::paint(painter, rect(),
                            {.draw = drawSquare, .radius = _params.size * 0.28, .first = _params.background.resolve().rgba()});
    painter.setRenderHint(QPainter::Antialiasing);
    _params.icon.paint(painter, box, _params.iconSize, _params.iconColor.resolve());
}

#include "moc_account_icon_tile.cpp"
