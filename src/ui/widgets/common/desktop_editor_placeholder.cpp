/*
 * Paints a rounded card with a border at a fixed height of 420, and holds no child widgets.
 */
#include "ui/widgets/common/desktop_editor_placeholder.h"

#include "ui/theme/app_palette.h"

#include <QPainter>
#include <QPainterPath>

DesktopEditorPlaceholder::DesktopEditorPlaceholder(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop-editor-placeholder"));
    setFixedHeight(420);
}

void DesktopEditorPlaceholder::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect().toRectF();
    QPainterPath shape;
    shape.addRoundedRect(box, 16, 16);
    painter.fillPath(shape, palette.surface);
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(Qt::NoBrush);
    // The inset of 0.5 keeps the whole 1 wide border visible; drawn on the edge itself, its outer
    // half would be clipped.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
}

#include "moc_desktop_editor_placeholder.cpp"
