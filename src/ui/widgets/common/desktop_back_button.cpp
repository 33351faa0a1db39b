/*
 * Draws a fixed 40 by 40 icon button on top of TapSurface, which holds the action and supplies the
 * opacity, state layer and focus ring used in painting.
 */
#include "ui/widgets/common/desktop_back_button.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr char16_t kBackIcon = 0xE048;
}

DesktopBackButton::DesktopBackButton(std::function<void()> onPressed, QWidget *parent)
    : TapSurface(WithoutAction::disabled, parent)
{
    setObjectName(QStringLiteral("desktop-back"));
    setToolTip(QStringLiteral("Volver"));
    setAccessibleName(QStringLiteral("Volver"));
    setFixedSize(40, 40);
    setAction(std::move(onPressed));
}

void DesktopBackButton::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before the first drawing call, so that the fill and the outline fade together.
    painter.setOpacity(paintOpacity());
    const QRectF box = rect().toRectF();
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, palette.surface);
    paintStateLayer(painter, shape, palette.text);
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so a 1 pixel line is inset by half: here it runs from 0.5 to
    // 39.5 and stays whole inside the widget, with the radius cut from 12 to 11.5 to match.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    AppIcon(kBackIcon).paint(painter, box, 20, palette.text);
    paintFocusRing(painter, shape);
}

#include "moc_desktop_back_button.cpp"
