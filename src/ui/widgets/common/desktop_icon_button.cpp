/*
 * Draws a 36 by 36 button with an icon on a bordered surface, and builds on TapSurface for the
 * action, the state layer and the focus ring. A new callback goes both to _params and to the base
 * class.
 */
#include "ui/widgets/common/desktop_icon_button.h"

#include "ui/theme/app_palette.h"

#include <QPainter>
#include <QPainterPath>

DesktopIconButton::DesktopIconButton(Params params, QWidget *parent)
    : TapSurface(WithoutAction::disabled, parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("desktop-icon-button"));
    setFixedSize(36, 36);
    setToolTip(_params.tooltip);
    setAccessibleName(_params.tooltip);
    setDisabledOpacity(kDisabledOpacity);
    setAction(_params.onPressed);
}

void DesktopIconButton::setOnPressed(std::function<void()> onPressed)
{
    // Copied here first and moved afterwards; the other way round would store a moved-from
    // function.
    _params.onPressed = onPressed;
    setAction(std::move(onPressed));
}

void DesktopIconButton::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());
    const QRectF box = rect().toRectF();
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, palette.surface);
    // The state layer goes over the fill but under the border and icon, so it does not tint them.
    paintStateLayer(painter, shape, palette.text);
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    // Colours are resolved at each paint, so a repaint picks up the current palette.
    _params.icon.paint(painter, box, 18, _params.iconColor.value_or(PaletteRole::text).resolve(palette));
    paintFocusRing(painter, shape);
}

#include "moc_desktop_icon_button.cpp"
