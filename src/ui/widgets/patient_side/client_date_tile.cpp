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
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette &palette = AppPalette::current();
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), 16, 16);
    painter.fillPath(tile, _highlighted ? palette.primarySoft : palette.background);

    const AppTextStyle caption = captionStyle();
    const AppTextStyle value = valueStyle(_size);
    const QString upper = _caption.toUpper();
    const double top = (height() - caption.lineHeight() - value.lineHeight()) / 2.0;
    TextLine::paintLine(painter, QPointF((width() - TextLine::advance(upper, caption)) / 2.0, top), upper, caption,
                        palette.primary);
    TextLine::paintLine(painter,
                        QPointF((width() - TextLine::advance(_value, value)) / 2.0, top + caption.lineHeight()),
                        _value, value, palette.primary);
}
