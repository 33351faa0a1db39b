#pragma once

#include "app_export.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class DayGridKeys;
class TapSurface;

// A month of day numbers, Monday first, of which a given set can be chosen;
// today's number and the chosen one are marked. It keeps no state: taps are
// reported and the caller rebuilds it. The grid is one Tab stop and the
// arrows move between the days (DayGridKeys).
class APP_EXPORT MonthCalendar : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QDate month;
        QSet<int> enabledDays;
        std::optional<int> selectedDay;
        std::function<void(int)> onSelect;
        // Marked in whatever month is shown.
        std::optional<int> todayDay;
        std::function<void()> onPrevious;
        std::function<void()> onNext;
        // Enabled days stand in an outlined circle (open booking days); a
        // plain date picker leaves them bare.
        bool outlineDays = true;
        // What a screen reader hears after a day that cannot be chosen.
        QString unavailableLabel = QStringLiteral("sin horarios");
        // The largest side of a day cell: on a wide page the cells stay this
        // size, centred in their columns, instead of growing with the width.
        std::optional<int> maxCellSide;
    };

    explicit MonthCalendar(Params params, QWidget *parent = nullptr);
    void setParams(Params params);
    const Params &params() const { return _params; }

    TapSurface *previousButton() const { return _previous; }
    TapSurface *nextButton() const { return _next; }
    const QList<TapSurface *> &dayCells() const { return _cells; }
    QString title() const;
    // Empty cells before day 1.
    int leadingBlanks() const;
    // 31, 30, 28 or 29 (Gregorian leap years).
    static int daysIn(int year, int month);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class IconButton;
    class DayCell;
    void place();
    double cellSide(double column) const;

    Params _params;
    TapSurface *_previous;
    TapSurface *_next;
    QList<TapSurface *> _cells;
    DayGridKeys *_keys;
};
