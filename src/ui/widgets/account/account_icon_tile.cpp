#include "ui/widgets/account/account_icon_tile.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

AccountIconTile::AccountIconTile(Params params, QWidget *parent) : QWidget(parent), _params(params)
{
    const int side = int(std::ceil(_params.size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AccountIconTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect().toRectF();
    QPainterPath shape;
    const double radius = _params.size * 0.28;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, _params.background.resolve());
    _params.icon.paint(painter, box, _params.iconSize, _params.iconColor.resolve());
}

#include "moc_account_icon_tile.cpp"
