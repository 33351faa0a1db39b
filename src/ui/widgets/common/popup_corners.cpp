#include "ui/widgets/common/popup_corners.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

bool PopupCorners::needsCut()
{
    // Windows and Wayland always composite; an X11 server may run without a
    // compositing manager (and telling needs the X connection), so X11 is
    // always cut: with a compositor the cut only loses the edge's smoothing.
    static const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    return x11;
}

void PopupCorners::cut(QWidget *window, const QRectF &shape, double radius)
{
    if (!window || !needsCut())
        return;
    if (shape.isEmpty()) {
        window->clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    window->setMask(QRegion(path.toFillPolygon().toPolygon()));
}
