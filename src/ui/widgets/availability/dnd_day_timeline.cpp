/*
 * Lays out one day as a track with a line of hour labels beneath it. The track is delegated to
 * DndTimelinePainter, which gets the ranges and the current palette colours at every paint, while
 * the labels are placed here. The size hint adds up the same constants that place them.
 */
#include "ui/widgets/availability/dnd_day_timeline.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/availability/dnd_timeline_painter.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>

#include <cmath>

namespace {

const QStringList &hourLabels()
{
    static const QStringList labels{QStringLiteral("00"), QStringLiteral("06"), QStringLiteral("12"),
                                    QStringLiteral("18"), QStringLiteral("24")};
    return labels;
}

} // namespace

DndDayTimeline::DndDayTimeline(QList<models::TimeRange> ranges, QWidget *parent)
    : QWidget(parent), _ranges(std::move(ranges))
{
    setObjectName(QStringLiteral("dnd-day-timeline"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DndDayTimeline::setRanges(QList<models::TimeRange> ranges)
{
    _ranges = std::move(ranges);
    update();
}

QSize DndDayTimeline::sizeHint() const
{
    const int labels = int(std::ceil(AppTextStyles::caption().lineHeight()));
    return QSize(240, kTrackHeight + kLabelGap + labels);
}

QSize DndDayTimeline::minimumSizeHint() const
{
    // The vertical policy is Fixed, so both hints must agree on the height; only the width may
    // shrink.
    return QSize(120, sizeHint().height());
}

void DndDayTimeline::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    DndTimelinePainter track;
    track.ranges = _ranges;
    track.receiveColor = palette.primary;
    track.backgroundColor = palette.surfaceMuted;
    QColor hatch = palette.textMuted;
    // Applied to a copy, so the palette's own colour keeps its opacity.
    hatch.setAlphaF(0.35f);
    track.hatchColor = hatch;
    track.tickColor = palette.border;
    track.paint(painter, QSizeF(width(), kTrackHeight));

    const AppTextStyle &style = AppTextStyles::caption();
    const QStringList &labels = hourLabels();
    double total = 0;
    for (const QString &label : labels)
        total += TextLine::advance(label, style);
    // Five labels leave four gaps. With 240 of width and labels 14 wide, the gap is (240 - 70) / 4
    // = 42.5, so the first label starts at the left edge and the last ends at the right one.
    const double gap = (width() - total) / (labels.size() - 1);
    double x = 0;
    for (const QString &label : labels) {
        TextLine::paintLine(painter, QPointF(x, kTrackHeight + kLabelGap), label, style, palette.textMuted);
        x += TextLine::advance(label, style) + gap;
    }
}

#include "moc_dnd_day_timeline.cpp"
