#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class AgendaMonthGrid;
class AgendaTimeGridScroller;
class AgendaViewModel;
class DesktopPage;
class DesktopSegmented;
class LoadFailedNotice;
class QStackedWidget;
class TextLine;

// The agenda's desktop layout over the shared view model: the range title
// and controls (previous, today, next, day/week/month, availability, new
// session), the banners for new bookings and waiting requests, the time grid
// (day and week) or the month grid, and the colour legend.
class APP_EXPORT AgendaDesktop : public QWidget
{
    Q_OBJECT

public:
    explicit AgendaDesktop(AgendaViewModel *viewModel, QWidget *parent = nullptr);

    AgendaTimeGridScroller *timeGrid() const { return _timeGrid; }
    AgendaMonthGrid *monthGrid() const { return _monthGrid; }
    QWidget *progressBar() const { return _progress; }
    DesktopPage *page() const { return _page; }
    void sync();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeProgress();

    QPointer<AgendaViewModel> _viewModel;
    DesktopPage *_page;
    TextLine *_title;
    TextLine *_eyebrow;
    DesktopSegmented *_segmented;
    QWidget *_newBanner;
    QWidget *_requestsBanner;
    TextLine *_requestsText;
    LoadFailedNotice *_failed;
    TextLine *_rangeFailed;
    QWidget *_content;
    // Over the grid: that the days off and blocks could not be read.
    QWidget *_availabilitySlot;
    AgendaTimeGridScroller *_timeGrid;
    AgendaMonthGrid *_monthGrid;
    QWidget *_progress;
};
