#pragma once

#include "app_export.h"

#include <QList>
#include <QString>
#include <QWidget>

class AppAvatar;
class AppButton;
class AppSkeleton;
class BookingRequestViewModel;
class BookingZoneNotice;
class DesktopPageHeader;
class NoticeBanner;
class QBoxLayout;
class QStackedWidget;
class QVBoxLayout;
class LoadFailedNotice;
class TextLine;

// The booking requests on a wide window: the pending list beside the
// selected request's detail. After its first frame it asks once for every
// pending request, so a request opened from the agenda shows among the others.
class APP_EXPORT BookingRequestDesktop : public QWidget
{
    Q_OBJECT

public:
    explicit BookingRequestDesktop(BookingRequestViewModel *viewModel, QWidget *parent = nullptr);

    AppButton *acceptButton() const { return _accept; }
    AppButton *moveButton() const { return _move; }
    AppButton *writeButton() const { return _write; }
    AppButton *rejectButton() const { return _reject; }
    // How the list and the detail stand at a width: side by side from 640,
    // with the list this wide; -1 when the list stands above the detail.
    static int listWidthFor(int width);

private:
    void refresh();
    void refreshList();
    void refreshAnswers();

    BookingRequestViewModel *_viewModel;
    QWidget *_pages = nullptr;
    QWidget *_emptyPage = nullptr;
    QWidget *_contentPage = nullptr;
    DesktopPageHeader *_header = nullptr;
    LoadFailedNotice *_loadError = nullptr;
    AppSkeleton *_skeleton = nullptr;
    TextLine *_listHeading = nullptr;
    QVBoxLayout *_listRows = nullptr;
    QString _listKey;
    AppAvatar *_avatar = nullptr;
    TextLine *_name = nullptr;
    TextLine *_summary = nullptr;
    TextLine *_slotLine = nullptr;
    TextLine *_modalityLine = nullptr;
    QWidget *_stillFree = nullptr;
    BookingZoneNotice *_zoneNotice = nullptr;
    AppButton *_accept = nullptr;
    AppButton *_move = nullptr;
    AppButton *_write = nullptr;
    AppButton *_reject = nullptr;
    QWidget *_sideItems = nullptr;
    NoticeBanner *_safety = nullptr;
    QWidget *_noteCard = nullptr;
    TextLine *_note = nullptr;
    TextLine *_answersSubtitle = nullptr;
    QVBoxLayout *_answerRows = nullptr;
    QString _answersKey;
    AppButton *_answersToggle = nullptr;
};
