#pragma once

#include "app_export.h"
#include "models/agenda/time_range.h"

#include <QList>
#include <QWidget>

// One day of the do-not-disturb week on a 24-hour scale, as the compact
// screen shows it: the track 28 high across the full width and, 6 below it,
// the hour labels 00, 06, 12, 18 and 24 spread over the width.
class APP_EXPORT DndDayTimeline : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTrackHeight = 28;
    static constexpr int kLabelGap = 6;

    explicit DndDayTimeline(QList<models::TimeRange> ranges = {}, QWidget *parent = nullptr);

    void setRanges(QList<models::TimeRange> ranges);
    const QList<models::TimeRange> &ranges() const { return _ranges; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<models::TimeRange> _ranges;
};
