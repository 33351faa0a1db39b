#pragma once

#include "app_export.h"
#include "ui/widgets/common/painted_text.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class AgendaViewModel;
struct AgendaSession;
class QScrollArea;
namespace models {
struct DateBlock;
class ReservationDto;
} // namespace models

// One box of a day column, in clinic minutes of the day.
struct AgendaGridItem {
    enum class Kind { block, session, request };
    int start = 0;
    int end = 0;
    Kind kind = Kind::session;
    int source = 0; // position in the day's list of that kind
    int lane = 0;
    int laneCount = 1;
};

// The desktop agenda's day and week body: one column per day, one 56-pixel
// row per hour, sessions, pending requests and partial blocks as boxes at
// their clock times, overlapping boxes side by side in lanes, days off hatched
// and a line at the present minute on today's column. Everything is read from
// the view model; the grid is rebuilt when what it shows changes and only
// repainted otherwise.
class APP_EXPORT AgendaTimeGrid : public QWidget, public PaintedText
{
    Q_OBJECT

public:
    static constexpr int kGutter = 64;
    static constexpr int kHourHeight = 56;
    static constexpr int kHeaderHeight = 72;
    static constexpr int kBodyGap = 10;
    // Between the lines of the band above the hours.
    static constexpr int kNightEndGap = 4;

    explicit AgendaTimeGrid(AgendaViewModel *viewModel, QWidget *parent = nullptr);

    // Lanes over items sorted by start (equal starts: blocks, sessions, requests).
    static void assignLanes(QList<AgendaGridItem> &items);
    // Where item `index` of a column `width` wide is drawn.
    static QRectF placement(const QList<AgendaGridItem> &items, int index, double width, int firstHour, int hourCount);
    // The items of one day, sorted and with their lanes: what starts on it.
    // The end of the night before's session is no item of the day; it is
    // marked in the band above the hours (`nightEnds`).
    static QList<AgendaGridItem> itemsOf(const QList<models::DateBlock> &blocks, const QList<AgendaSession> &sessions,
                                         const QList<models::ReservationDto> &requests, int firstHour, int hourCount);

    int minimumGridWidth() const;
    int gridHeight() const;
    // Where the first hour's line is, from the grid's top: below the header
    // and, when a shown day begins with the end of the night before's
    // session, below the band that marks it.
    int bodyTop() const;
    // The band's height: none unless a shown day has a night's end.
    int nightBandHeight() const { return _nightBand; }
    // The markers of the night before's sessions in the band, day by day.
    QList<QWidget *> nightEnds() const;
    // Rebuilds when the days, hours or boxes changed; repaints otherwise.
    void sync();
    QList<QWidget *> dayColumns() const { return _columns; }
    QList<QWidget *> dayHeaders() const { return _headers; }
    // The present-minute line, or nullptr while it is not shown.
    QWidget *nowLine() const;
    QPair<int, int> hours() const { return {_firstHour, _firstHour + _hourCount - 1}; }
    // The hour scale (days and boxes are controls with their own names).
    QString paintedText() const override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Frame;
    struct Snapshot;
    Snapshot snapshot() const;
    void rebuild(const Snapshot &snapshot);
    void place();
    QString signature(const Snapshot &snapshot) const;

    QPointer<AgendaViewModel> _viewModel;
    QList<QDate> _days;
    int _firstHour = 8;
    int _hourCount = 13;
    int _nightBand = 0;
    QString _signature;
    QList<QWidget *> _headers;
    QList<QWidget *> _columns;
    QList<QList<AgendaGridItem>> _itemsByColumn;
    // Each column's boxes: the first ones show its items in order, the rest
    // are kept hidden for a busier day.
    QList<QList<QWidget *>> _boxesByColumn;
    // Each column's night's-end markers, kept like its boxes.
    QList<QList<QWidget *>> _nightEndsByColumn;
    QList<int> _nightEndCounts;
    QPointer<QWidget> _nowLine;
    // The hour labels from `_hourLabelsFirst` with their widths.
    QList<QPair<QString, double>> _hourLabels;
    int _hourLabelsFirst = -1;
    Frame *_frame;
};

// The grid inside a sideways scroller: the grid keeps its minimum width and
// scrolls horizontally when the page is narrower; it always takes its full
// height.
class APP_EXPORT AgendaTimeGridScroller : public QWidget
{
    Q_OBJECT

public:
    explicit AgendaTimeGridScroller(AgendaViewModel *viewModel, QWidget *parent = nullptr);
    AgendaTimeGrid *grid() const { return _grid; }
    QScrollArea *scrollArea() const { return _scroll; }
    void sync();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    AgendaTimeGrid *_grid;
    QScrollArea *_scroll;
};
