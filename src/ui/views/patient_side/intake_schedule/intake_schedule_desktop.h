#pragma once

#include "app_export.h"

#include <QStringList>
#include <QWidget>

class AppButton;
class AppSkeleton;
class BookingZoneNotice;
class ClientCardTitle;
class ClientPersonRow;
class IntakeCalendarCard;
class IntakeScheduleViewModel;
class QVBoxLayout;
class TextLine;

// The desktop layout of the slot page: the brand bar with its back button,
// the title, and three cards (calendar, the day's slots, the request) in a
// row from 960 wide, two and one from 660, one column below that.
class APP_EXPORT IntakeScheduleDesktop : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRowFrom = 960;
    static constexpr int kPairFrom = 660;
    static constexpr int kGap = 20;

    explicit IntakeScheduleDesktop(IntakeScheduleViewModel *viewModel, QWidget *parent = nullptr);

    // Where the three cards go for the width available to them.
    static QList<QRect> cardRects(int width, int calendarHeight, int slotsHeight, int summaryHeight);

    IntakeCalendarCard *calendar() const { return _calendar; }

private:
    void refresh();
    void buildSlotOptions(bool loading);

    IntakeScheduleViewModel *_vm;
    TextLine *_subtitle;
    BookingZoneNotice *_zone;
    IntakeCalendarCard *_calendar;
    ClientCardTitle *_dayTitle;
    TextLine *_sessions;
    QVBoxLayout *_slotsColumn;
    QWidget *_slotsList;
    QWidget *_bar;
    // The times the slot options were built for ("loading" while the
    // placeholders show): another choice among them only moves the mark.
    QStringList _builtSlots;
    ClientPersonRow *_therapist;
    TextLine *_summary;
    TextLine *_withWhom;
    TextLine *_zoneLines;
    AppButton *_submit;
    TextLine *_error;
    TextLine *_note;
};
