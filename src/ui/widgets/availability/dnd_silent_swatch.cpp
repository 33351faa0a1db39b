/*
 * Paints a small square with the same hatch painter as the day bars, but leaves its ranges empty
 * so that no solid block covers the lines. A rounded border is drawn over the result.
 */
#include "ui/widgets/availability/dnd_silent_swatch.h"

#include "ui/theme/app_palette.h"
#include "ui/widgets/availability/dnd_hatch_painter.h"

#include <QPainter>
#include <QPainterPath>

DndSilentSwatch::DndSilentSwatch(int size, QWidget *parent) : QWidget(parent), _size(size)
{
    setObjectName(QStringLiteral("dnd-silent-swatch"));
    setFixedSize(size, size);
}

void DndSilentSwatch::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect().toRectF();
    QPainterPath inner;
    inner.addRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
    painter.save();
    painter.setClipPath(inner);
    DndHatchPainter hatch;
    hatch.receiveColor = palette.primary;
    hatch.backgroundColor = palette.surface;
    hatch.hatchColor = palette.border;
    hatch.strokeWidth = kStroke;
    hatch.spacing = kSpacing;
    // Painted over the full box from the widget's corner; the clip trims it to the inside of the
    // border.
    hatch.paint(painter, box.size());
    painter.restore();
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the 1-wide border on whole pixels.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

#include "moc_dnd_silent_swatch.cpp"
