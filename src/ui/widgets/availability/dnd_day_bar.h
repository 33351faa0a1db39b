#pragma once

#include "app_export.h"
#include "models/agenda/time_range.h"

#include <QList>
#include <QWidget>

// The bar of one weekday row of the desktop week card: a bordered box with
// the day's hours solid over a hatched ground, 23:59 reaching the right edge.
class APP_EXPORT DndDayBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kStroke = 3;
    static constexpr double kSpacing = 6;

    explicit DndDayBar(QList<models::TimeRange> ranges = {}, int height = 24, QWidget *parent = nullptr);

    void setRanges(QList<models::TimeRange> ranges);
    const QList<models::TimeRange> &ranges() const { return _ranges; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<models::TimeRange> _ranges;
    int _height;
};
