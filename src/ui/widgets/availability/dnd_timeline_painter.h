#pragma once

#include "app_export.h"
#include "models/agenda/time_range.h"

#include <QColor>
#include <QList>
#include <QSizeF>

class QPainter;

// The 24-hour track of the compact do-not-disturb timeline: a rounded muted
// box hatched at 45°, the hours in which notices are received filled solid,
// and ticks at 06, 12 and 18. A range that does not parse or does not move
// forward draws nothing; an end of 23:59 stays one minute short of the edge.
class APP_EXPORT DndTimelinePainter
{
public:
    static constexpr double kRadius = 6;
    static constexpr double kHatchStep = 6;

    QList<models::TimeRange> ranges;
    QColor receiveColor;
    QColor backgroundColor;
    QColor hatchColor;
    QColor tickColor;

    void paint(QPainter &painter, const QSizeF &size) const;

    // Horizontal position of a time of day (minutes) on a track `width` wide.
    static double xOf(int minutes, double width) { return minutes * width / 1440.0; }
};
