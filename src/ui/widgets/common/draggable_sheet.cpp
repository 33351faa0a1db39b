/*
 * Stacks a grab handle over a scroll area once, in the constructor, and paints the rounded
 * background behind them on each repaint.
 */
#include "ui/widgets/common/draggable_sheet.h"

#include "ui/theme/app_palette.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/sheet_grab_handle.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int kRadius = 20;
}

DraggableSheet::DraggableSheet(Params params, QWidget *parent) : QWidget(parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("draggable-sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SheetGrabHandle);
    _scroll = new AppScrollArea;
    _scroll->setObjectName(QStringLiteral("draggable-sheet-scroll"));
    // A null body leaves the scroll area without content; the sheet still shows its handle and
    // background.
    if (_params.body)
        _scroll->setContent(_params.body);
    column->addWidget(_scroll, 1);
}

void DraggableSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The rectangle runs 20 px past the bottom edge, so the lower rounded corners fall outside the
    // widget and are clipped: only the top corners look round.
    shape.addRoundedRect(rect().toRectF().adjusted(0, 0, 0, kRadius), kRadius, kRadius);
    painter.fillPath(shape, AppPalette::current().color(_params.background));
}

#include "moc_draggable_sheet.cpp"
