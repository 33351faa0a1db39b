/*
 * Paints an outlined square with an icon, on top of TapSurface, which supplies the action
 * handling, the opacity, the state layer and the focus ring.
 */
#include "ui/widgets/agenda/agenda_icon_button.h"

#include "ui/theme/app_palette.h"

#include <QPainter>
#include <QPainterPath>

AgendaIconButton::AgendaIconButton(AppIcon icon, const QString &label, std::function<void()> action, QWidget *parent)
    : TapSurface(WithoutAction::disabled, parent), _icon(icon)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(kSize, kSize);
    setToolTip(label);
    setAccessibleName(label);
    setAction(std::move(action));
}

void AgendaIconButton::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());
    // Runs from 0.5 to 39.5, which centres the 1 px outline on pixels and keeps it inside the
    // widget.
    const QRectF box(0.5, 0.5, kSize - 1, kSize - 1);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, palette.surface);
    painter.setPen(QPen(palette.border, 1));
    painter.drawPath(shape);
    // Lies over fill and outline but under the icon, which so keeps its full colour.
    paintStateLayer(painter, shape, palette.text);
    _icon.paint(painter, QRectF(0, 0, kSize, kSize), 18, palette.text);
    paintFocusRing(painter, shape);
}

#include "moc_agenda_icon_button.cpp"
