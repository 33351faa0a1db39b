/*
 * Paints a short centred bar in a strip of fixed height and gives the widget the name and
 * accessible text of a drag handle.
 */
#include "ui/widgets/common/sheet_grab_handle.h"

#include "core/overlay_host.h"
#include "ui/theme/app_palette.h"

#include <QPainter>

namespace {
constexpr QSizeF kBar(36, 4);
}

SheetGrabHandle::SheetGrabHandle(QWidget *parent) : QWidget(parent)
{
    // The name is taken from OverlayHost instead of being written out here, so the two cannot
    // drift apart.
    setObjectName(core::OverlayHost::grabHandleName());
    setAccessibleName(QStringLiteral("Arrastrar para cambiar el alto"));
    setFixedHeight(20);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SheetGrabHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppPalette::current().borderStrong);
    QRectF bar(QPointF(0, 0), kBar);
    bar.moveCenter(rect().toRectF().center());
    painter.drawRoundedRect(bar, kBar.height() / 2, kBar.height() / 2);
}

#include "moc_sheet_grab_handle.cpp"
