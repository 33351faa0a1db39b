#pragma once

#include "app_export.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class AppButton;
class AppSwitch;
class DisponibilidadViewModel;
class LoadFailedNotice;
class QBoxLayout;
class QScrollArea;
class TextLine;

// The desktop week grid of the availability editor: seven day columns by the
// week's start times. Every editable cell is a child button carrying its
// date and time (keyboard: Space or Enter toggles it); the mouse goes to the
// grid itself, which paints by dragging: the left button pressed on an
// editable cell takes the opposite of that cell's state, and every editable
// cell the pointer crosses while the button is held gets that value. The
// implicit grab keeps the drag alive outside the grid.
class APP_EXPORT DisponibilidadWeekGrid : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTimeColumn = 56;
    static constexpr int kCellHeight = 44;
    static constexpr int kHeaderHeight = 64;
    static constexpr int kGap = 6;

    struct CellRef {
        QDate date;
        QString time;
        friend bool operator==(const CellRef &, const CellRef &) = default;
    };

    explicit DisponibilidadWeekGrid(DisponibilidadViewModel *viewModel, QWidget *parent = nullptr);

    // Updates the cells in place; rebuilds the rows only when the week or its times changed.
    void refresh();
    // The editable cell under a point in the grid's coordinates.
    std::optional<CellRef> cellAt(const QPoint &position) const;
    QWidget *cellWidget(const CellRef &ref) const;
    bool dragging() const { return _paintValue.has_value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Cell {
        CellRef ref;
        QWidget *widget;
    };
    void rebuild();
    void place();

    DisponibilidadViewModel *_viewModel;
    QList<QDate> _dates;
    QStringList _times;
    QList<QWidget *> _headers;
    QList<QWidget *> _timeLabels;
    QList<Cell> _cells;
    std::optional<bool> _paintValue;
    std::optional<CellRef> _lastCell;
};

// The desktop availability editor: the week grid with the quick marks, the
// repeat switch, the week's totals and the save button beside it from 1000
// wide, below it (with a summary bar on top) when narrower. Below 686 the
// grid scrolls sideways.
class APP_EXPORT DisponibilidadDesktop : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWideFrom = 1000;
    static constexpr int kGridMinWidth = 686;
    static constexpr int kSideWidth = 300;

    explicit DisponibilidadDesktop(DisponibilidadViewModel *viewModel, QWidget *parent = nullptr);

    DisponibilidadWeekGrid *grid() const { return _grid; }
    QScrollArea *gridScroll() const { return _gridScroll; }
    bool isWide() const { return _wide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void arrange(bool wide);
    QWidget *buildQuickMarks();
    QWidget *buildRepeat();
    QWidget *buildSummary(bool bar);
    // The side cards are made for the arrangement and then changed in place.
    void buildSideCards();
    void updateSideCards();

    DisponibilidadViewModel *_viewModel;
    QWidget *_page;
    TextLine *_overline;
    QWidget *_previous;
    AppButton *_weekButton;
    QWidget *_main;
    QWidget *_loadError;
    LoadFailedNotice *_loadNotice;
    QWidget *_skeleton;
    DisponibilidadWeekGrid *_grid;
    QScrollArea *_gridScroll;
    QWidget *_body;
    QBoxLayout *_bodyLayout;
    QWidget *_side;
    QBoxLayout *_sideLayout;
    QWidget *_summaryBarSlot;
    QBoxLayout *_summaryBarLayout;
    QList<QWidget *> _sideCards;
    // The arrangement the side cards were made for.
    std::optional<bool> _sideWide;
    TextLine *_quickTitle = nullptr;
    AppButton *_quickManana = nullptr;
    AppButton *_quickTarde = nullptr;
    AppButton *_wholeDay = nullptr;
    AppButton *_clearDay = nullptr;
    TextLine *_repeatTitle = nullptr;
    AppSwitch *_repeatSwitch = nullptr;
    AppButton *_copyButton = nullptr;
    AppButton *_saveButton = nullptr;
    QWidget *_weekTotals = nullptr;
    bool _wide = true;
};
