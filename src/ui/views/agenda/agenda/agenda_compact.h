#pragma once

#include "app_export.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <optional>

class AgendaDayList;
class AgendaViewModel;
class AppMonthCalendar;
class AppScreen;
class NoticeBanner;
class QScrollArea;
class QStackedWidget;
class SectionHeader;
class TapSurface;
class TextLine;

// The compact layout of the agenda: the header (month, "Agenda", the
// calendar-mode pill and "Mis horarios"; the week strip or the month
// calendar; the banners; the day's section header), the day list, the
// floating "Agendar" button and the bottom navigation. F5 refreshes.
class APP_EXPORT AgendaCompact : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDayWidth = 54;
    static constexpr int kDayPitch = 60;

    explicit AgendaCompact(AgendaViewModel *viewModel, QWidget *parent = nullptr);

    AgendaDayList *dayList() const { return _dayList; }
    AppScreen *screen() const { return _screen; }
    QScrollArea *weekStrip() const { return _weekScroll; }
    AppMonthCalendar *monthCalendar() const { return _month; }
    // Where the last scroll of the week strip aimed, or -1.
    int lastWeekScrollTarget() const { return _weekTarget; }
    void sync();

private:
    QWidget *buildHeader();
    void syncWeek();
    void scrollWeekToSelection();

    QPointer<AgendaViewModel> _viewModel;
    AppScreen *_screen;
    AgendaDayList *_dayList;
    TextLine *_monthLabel;
    TapSurface *_monthPill;
    QWidget *_weekMode;
    QWidget *_monthMode;
    QScrollArea *_weekScroll;
    QWidget *_weekRow;
    QList<TapSurface *> _weekButtons;
    AppMonthCalendar *_month;
    // Under the month: that its free hours or blocks could not be read.
    QWidget *_availabilitySlot;
    NoticeBanner *_newBanner;
    NoticeBanner *_requestsBanner;
    SectionHeader *_section;
    QDate _weekSelected;
    QDate _weekFirst;
    int _weekCount = -1;
    int _weekTarget = -1;
    std::optional<bool> _shownMonth;
};
