/*
 * Draws one row of a vertical timeline: a dotted axis, a marker over it and a child widget laid
 * out to the right. The constructor reserves the left inset and the gap below the child, and
 * paintEvent draws in that free space. axisSpan decides how much of the row's height the axis
 * covers, so that stacked rows look joined by one line. Axis and marker share the centre x = 8 and
 * must move together.
 */
#include "ui/widgets/patients/timeline_entry.h"

#include "ui/theme/theme_color.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Dashes 3 long every 7 down the middle of its area, round-capped, 2 wide.
class _DottedAxisPainter
{
public:
    explicit _DottedAxisPainter(QColor color) : _color(std::move(color)) {}

    void paint(QPainter &painter, const QRectF &area) const
    {
        QPen pen(_color, 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const double x = area.center().x();
        // An area 16 high gets dashes at 0-3, 7-10 and 14-16, the last one cut at the area's end.
        // The round caps add 1 px at both ends of a dash, so the visible gaps are about 2 px, not
        // 4.
        for (double y = 0; y < area.height(); y += 7)
            painter.drawLine(QPointF(x, area.top() + y), QPointF(x, area.top() + std::min(y + 3, area.height())));
    }

    bool shouldRepaint(const _DottedAxisPainter &old) const { return old._color != _color; }

private:
    QColor _color;
};

// The marker of a row, centred on `centre`.
void paintMarker(QPainter &painter, models::TimelineMarker marker, QPointF centre, double size)
{
    // The milestone case moves and rotates the painter; saving and restoring keeps that from
    // leaking into later drawing.
    painter.save();
    switch (marker) {
    case models::TimelineMarker::milestone: {
        // A square turned by 45 degrees is as wide as its diagonal, so the side is size / √2: a
        // size of 12 gives a side of about 8.5 and a diamond 12 across.
        const double side = size / std::sqrt(2.0);
        painter.translate(centre);
        painter.rotate(45);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeColor(PaletteRole::primary).resolve());
        painter.drawRect(QRectF(-side / 2, -side / 2, side, side));
        break;
    }
    case models::TimelineMarker::current:
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeColor(PaletteRole::record).resolve());
        painter.drawEllipse(centre, size / 2, size / 2);
        break;
    case models::TimelineMarker::session:
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeColor(PaletteRole::primary).resolve());
        painter.drawEllipse(centre, size / 2, size / 2);
        break;
    case models::TimelineMarker::origin:
        painter.setPen(QPen(ThemeColor(PaletteRole::borderStrong).resolve(), 1.5));
        painter.setBrush(ThemeColor(PaletteRole::surface).resolve());
        // The radius shrinks by half the 1.5 pen, so the outlined circle is no wider than its
        // nominal size.
        painter.drawEllipse(centre, size / 2 - 0.75, size / 2 - 0.75);
        break;
    }
    painter.restore();
}

} // namespace

TimelineEntry::TimelineEntry(QWidget *child, models::TimelineMarker marker, bool first, bool last, bool showMarker,
                             QWidget *parent)
    : QWidget(parent), _child(child), _marker(marker), _first(first), _last(last), _showMarker(showMarker)
{
    auto *layout = new QVBoxLayout(this);
    // The gap to the next row lies inside this widget, so the axis can run through it without a
    // break. The last row has nothing to connect to and drops it.
    layout->setContentsMargins(kInset, 0, 0, last ? 0 : kGap);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

double TimelineEntry::markerSize(models::TimelineMarker marker)
{
    switch (marker) {
    case models::TimelineMarker::current:
        return 10;
    case models::TimelineMarker::milestone:
        return 12;
    default:
        return 8;
    }
}

std::pair<double, double> TimelineEntry::axisSpan(bool first, bool last, double height)
{
    // With a height of 100, a first row spans 28 to 100, a middle row 0 to 100, and a last row
    // that isn't also the first 0 to 28.
    const double top = first ? kMarkerTop : 0;
    const double bottom = last ? std::min(height, top + kMarkerTop) : height;
    return {top, bottom};
}

void TimelineEntry::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto [top, bottom] = axisSpan(_first, _last, height());
    // A first row shorter than the marker's offset gives an end above the start, and then no axis
    // is drawn. The axis goes first so that the marker covers it.
    if (bottom > top)
        _DottedAxisPainter(ThemeColor(PaletteRole::border).resolve()).paint(painter, QRectF(7, top, 2, bottom - top));
    if (_showMarker)
        paintMarker(painter, _marker, QPointF(8, kMarkerTop), markerSize(_marker));
}

#include "moc_timeline_entry.cpp"
