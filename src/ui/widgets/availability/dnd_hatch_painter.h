#pragma once

#include "app_export.h"
#include "models/agenda/time_range.h"

#include <QColor>
#include <QList>
#include <QSizeF>

class QPainter;

// A do-not-disturb day drawn flat: the whole box on the background, hatched
// with lines of the given stroke and spacing, the hours in which notices are
// received filled solid. An end of 23:59 counts as the end of the day.
class APP_EXPORT DndHatchPainter
{
public:
    QList<models::TimeRange> ranges;
    QColor receiveColor;
    QColor backgroundColor;
    QColor hatchColor;
    double strokeWidth = 3;
    double spacing = 6;

    void paint(QPainter &painter, const QSizeF &size) const;
};
