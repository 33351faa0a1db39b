#pragma once

#include "app_export.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class TapSurface;

// The keys of a month's grid of days, as every calendar of the program takes
// them: the grid is one Tab stop (the day last moved to, else the chosen day,
// else today, else the first day that can be chosen), and the arrows move the
// focus between the days that can be chosen, Left and Right a day, Up and
// Down a week, skipping the days that cannot be chosen. Past the first or the
// last day the arrows turn the month as the month arrows do and go on in the
// new month once its grid is shown with days that can be chosen (a month
// whose days are still being read waits for them), the focus holding on
// the grid meanwhile; a key or a click of the person's own elsewhere ends
// the wait. Space or Enter chooses the focused day, as a click does.
//
// The grid keeps no days of its own: its calendar hands it the cells after
// each rebuild (day 1 first), with what it knows of the month.
class APP_EXPORT DayGridKeys final : public QObject
{
    Q_OBJECT

public:
    struct Month {
        QDate month;
        std::optional<int> selectedDay;
        std::optional<int> todayDay;
        // The month arrows' actions; empty when the month cannot be left that way.
        std::function<void()> onPrevious;
        std::function<void()> onNext;
    };

    explicit DayGridKeys(QObject *parent = nullptr);

    // After the calendar refreshed its cells: sets which day is the Tab stop
    // and, when an arrow left the last month for this one, gives it the focus.
    void refresh(const QList<TapSurface *> &cells, Month month);

    // The day that is the grid's Tab stop; none when no day can be chosen.
    std::optional<int> tabStopDay() const;
    // An arrow asked for the next or previous month, which is not shown yet.
    bool turning() const { return _pending.has_value(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool choosable(int day) const;
    // The first choosable day from `day` on, by `step`; none past the month.
    std::optional<int> walk(int day, int step) const;
    void move(int fromDay, int step);
    // Turns the month by an arrow's `step`, to go on at `day` of the next
    // one (forward) or that many days before the previous one's end.
    void turn(int step, int day);
    void focusDay(int day);
    void placeTabStop();
    QWidget *grid() const;
    // Ends the wait for the next month; the focus stays where it is.
    void dropPending();
    // Whether the focus may go back to the grid at the end of a turn: it is
    // there, or nowhere, or only the program moved it meanwhile (a day that
    // went with the old month, or turned unchoosable while the new one
    // loads), inside the grid's own page or overlay.
    bool focusStillHere() const;

    // The day's cell while it is whole; none once it is being destroyed.
    TapSurface *cellAt(int day) const;
    // Held as widgets: a cell being destroyed still sends events, and by
    // then it is a TapSurface no longer.
    QList<QPointer<QWidget>> _cells;
    Month _month;
    std::optional<int> _stop;
    // An arrow turned the month: where to go on in the next grid shown.
    struct Pending {
        QDate month;
        // Forward: the day in the new month; backward: its distance from the
        // new month's end (0 is the last day).
        int day;
        int step;
        bool asked = false;
        // The person pressed a key elsewhere or clicked since the arrow.
        bool personMoved = false;
    };
    std::optional<Pending> _pending;
};
