/*
 * Declares a widget that draws its state from one view model and hands its four decision buttons
 * to callers. One private method refreshes the view as a whole and another the intake part, while
 * the rest of the state is pointers to the widgets they work on.
 */
#pragma once

#include "app_export.h"

#include <QList>
#include <QString>
#include <QWidget>

class AppButton;
class AppCard;
class AppScreen;
class AppSkeleton;
class BookingRequestViewModel;
class BookingZoneNotice;
class CollapsingTitleBar;
class IconGlyph;
class NoticeBanner;
class QStackedWidget;
class QVBoxLayout;
class SegmentedTabs;
class LoadFailedNotice;
class TextLine;

// The booking requests on a narrow window: one request at a time, with its
// slot, its intake answers and the decisions in a bar at the bottom; F5
// reloads.
class APP_EXPORT BookingRequestCompact : public QWidget
{
    Q_OBJECT

public:
    explicit BookingRequestCompact(BookingRequestViewModel *viewModel, QWidget *parent = nullptr);

    // These four return the view's own pointers, not copies, so a change made through them shows
    // on screen. They do not check for null, and the members start out null.
    AppButton *acceptButton() const { return _accept; }
    AppButton *writeButton() const { return _write; }
    AppButton *otherTimeButton() const { return _otherTime; }
    AppButton *rejectButton() const { return _reject; }

private:
    void refresh();
    void refreshIntake();
    void openRejectDialog();

    // The one pointer without a default value, so the constructor has to set it.
    BookingRequestViewModel *_viewModel;
    QStackedWidget *_pages = nullptr;
    CollapsingTitleBar *_titleBar = nullptr;
    LoadFailedNotice *_loadError = nullptr;
    AppSkeleton *_skeleton = nullptr;
    SegmentedTabs *_segments = nullptr;
    TextLine *_slotLine = nullptr;
    TextLine *_modalityLine = nullptr;
    QWidget *_stillFree = nullptr;
    BookingZoneNotice *_zoneNotice = nullptr;
    TextLine *_intakeName = nullptr;
    TextLine *_intakeCount = nullptr;
    IconGlyph *_intakeChevron = nullptr;
    AppCard *_intakeCard = nullptr;
    QVBoxLayout *_intakeRows = nullptr;
    QString _intakeKey;
    QWidget *_intakeMoreBox = nullptr;
    TextLine *_intakeMore = nullptr;
    NoticeBanner *_safety = nullptr;
    AppButton *_accept = nullptr;
    AppButton *_write = nullptr;
    AppButton *_otherTime = nullptr;
    AppButton *_reject = nullptr;
};
