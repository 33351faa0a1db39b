/*
 * Shows one day's ranges as a bar: the hatch painter fills the inside, then a rounded border goes
 * on top. setRanges replaces the data and schedules a repaint, and colours are read from the
 * palette at each paint.
 */
#include "ui/widgets/availability/dnd_day_bar.h"

#include "ui/theme/app_palette.h"
#include "ui/widgets/availability/dnd_hatch_painter.h"

#include <QPainter>
#include <QPainterPath>

DndDayBar::DndDayBar(QList<models::TimeRange> ranges, int height, QWidget *parent)
    : QWidget(parent), _ranges(std::move(ranges)), _height(height)
{
    setObjectName(QStringLiteral("dnd-day-bar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(height);
}

void DndDayBar::setRanges(QList<models::TimeRange> ranges)
{
    _ranges = std::move(ranges);
    update();
}

QSize DndDayBar::sizeHint() const
{
    return QSize(240, _height);
}

QSize DndDayBar::minimumSizeHint() const
{
    return QSize(48, _height);
}

void DndDayBar::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect().toRectF();
    QPainterPath inner;
    inner.addRoundedRect(box.adjusted(1, 1, -1, -1), 5, 5);
    painter.save();
    painter.setClipPath(inner);
    DndHatchPainter hatch;
    hatch.ranges = _ranges;
    hatch.receiveColor = palette.primary;
    hatch.backgroundColor = palette.surface;
    hatch.hatchColor = palette.border;
    hatch.strokeWidth = kStroke;
    hatch.spacing = kSpacing;
    // Moves the day scale inside the border. In a bar 242 wide the scale is 240, so 06:00 falls at
    // 60 + 1 = 61.
    painter.translate(1, 1);
    hatch.paint(painter, box.adjusted(1, 1, -1, -1).size());
    painter.restore();
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(Qt::NoBrush);
    // Drawn after the restore, as the inner clip would otherwise cut the border off.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

#include "moc_dnd_day_bar.cpp"
