#include "ui/widgets/patient_side/client_date_tile.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

ClientDateTile::ClientDateTile(const QString &caption, const QString &value, double size, bool highlighted,
                               QWidget *parent)
    : QWidget(parent), _caption(caption), _value(value), _size(size), _highlighted(highlighted)
{
    setObjectName(QStringLiteral("client-date-tile"));
    const int side = int(std::lround(size));
    setFixedSize(side, side);
    setAccessibleName(caption + QLatin1Char(' ') + value);
}

AppTextStyle ClientDateTile::captionStyle()
{
    return AppTextStyles::sans(700, 12, 16, 0.5);
}

AppTextStyle ClientDateTile::valueStyle(double size)
{
    return size >= kLargeFrom ? AppTextStyles::display(28, 30) : AppTextStyles::display(20, 22);
}

QSize ClientDateTile::sizeHint() const
{
    const int side = int(std::lround(_size));
    return {side, side};
}

void ClientDateTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTile(painter, QRectF(rect()), _caption, _value, _highlighted);
}

void ClientDateTile::paintTile(QPainter &painter, const QRectF &box, const QString &caption, const QString &value,
                               bool highlighted)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette &palette = AppPalette::current();
    QPainterPath tile;
    tile.addRoundedRect(box, 16, 16);
    painter.fillPath(tile, highlighted ? palette.primarySoft : palette.background);

    const AppTextStyle captionStyle = ClientDateTile::captionStyle();
    const AppTextStyle valueStyle = ClientDateTile::valueStyle(box.width());
    const QString upper = caption.toUpper();
    const double top = box.y() + (box.height() - captionStyle.lineHeight() - valueStyle.lineHeight()) / 2.0;
    TextLine::paintLine(painter, QPointF(box.x() + (box.width() - TextLine::advance(upper, captionStyle)) / 2.0, top),
                        upper, captionStyle, palette.primary);
    TextLine::paintLine(painter,
                        QPointF(box.x() + (box.width() - TextLine::advance(value, valueStyle)) / 2.0,
                                top + captionStyle.lineHeight()),
                        value, valueStyle, palette.primary);
    painter.restore();
}
