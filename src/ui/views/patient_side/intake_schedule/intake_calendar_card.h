#pragma once

#include "app_export.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class ClientCardTitle;
class DayGridKeys;
class TapSurface;

// The calendar card of the desktop slot page: the month as a card title with
// two square month buttons, the weekday initials, the weeks in 44-high day
// cells 6 apart (free days in the highlight colour, the chosen one filled,
// today outlined) and the legend. It keeps no state: taps are reported and the
// page hands in new values.
class APP_EXPORT IntakeCalendarCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kCellHeight = 44;
    static constexpr int kCellGap = 6;
    static constexpr double kDisabledButtonOpacity = 0.4;

    struct Params {
        QDate month;
        QString title;
        QSet<int> freeDays;
        std::optional<int> selectedDay;
        // Marked only when the month shown is the current one.
        std::optional<int> todayDay;
        bool canShowPrevious = false;
        std::function<void(int)> onSelect;
        std::function<void()> onPrevious;
        std::function<void()> onNext;
    };

    explicit IntakeCalendarCard(QWidget *parent = nullptr);
    void setParams(Params params);
    const Params &params() const { return _params; }

    TapSurface *previousButton() const { return _previous; }
    TapSurface *nextButton() const { return _next; }
    // The cells of days 1 to the last, in order.
    QList<TapSurface *> dayCells() const;
    // Empty cells before day 1 (Monday 1 … Sunday 7, less one).
    int leadingBlanks() const;

private:
    class MonthButton;
    class DayCell;
    class Grid;

    Params _params;
    ClientCardTitle *_title;
    TapSurface *_previous;
    TapSurface *_next;
    Grid *_grid;
    DayGridKeys *_keys = nullptr;
};
