#pragma once

#include "app_export.h"
#include "services/agenda/professional_calendar.h"
#include "ui/widgets/common/painted_text.h"

#include <QDate>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class DayGridKeys;
class TapSurface;

// A month of real dates, Monday first, each graded by its booking
// availability, with one selected date or a selected range, a mark for days
// with a partial block and month arrows the caller enables. It keeps no state:
// taps are reported and the caller rebuilds it with new parameters.
class APP_EXPORT AppMonthCalendar : public QWidget, public PaintedText
{
    Q_OBJECT

public:
    struct Params {
        QDate month;
        std::optional<QDate> selected;
        QDate today;
        std::function<professional_calendar::DayAvailability(QDate)> availability;
        std::function<void(QDate)> onSelect;
        std::function<void()> onPrevious;
        std::function<void()> onNext;
        bool canGoPrevious = false;
        bool canGoNext = false;
        bool showLegend = false;
        std::function<bool(QDate)> hasPartialBlock;
        std::optional<professional_calendar::CalendarDateRange> range;
    };

    explicit AppMonthCalendar(Params params, QWidget *parent = nullptr);
    void setParams(Params params);
    const Params &params() const { return _params; }

    // The month and the legend (the days are controls with their own names).
    QString paintedText() const override;

    TapSurface *previousArrow() const { return _previous; }
    TapSurface *nextArrow() const { return _next; }
    // The day cells, day 1 first.
    const QList<TapSurface *> &dayCells() const { return _cells; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Arrow;
    class DayCell;
    void place();
    void rebuildCells();

    Params _params;
    TapSurface *_previous;
    TapSurface *_next;
    QList<TapSurface *> _cells;
    QDate _cellsMonth;
    DayGridKeys *_keys = nullptr;
};
