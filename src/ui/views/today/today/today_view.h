#pragma once

#include "app_export.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class AppScreen;
class AppSkeleton;
class CircleIconButton;
class LayoutHost;
class QVBoxLayout;
class TextLine;
class TodayBanner;
class TodayDesktopLayout;
class TodayViewModel;

// "/today-view", the therapist's home page. Inside the shell with its sidebar
// the desktop layout (TodayDesktopLayout); otherwise the compact page: the
// greeting, the banners, the next session (or the manual start) with the
// day's sessions folded under it, the booking requests and the notes to
// review, over the bottom navigation with the record button. F5 reloads the
// compact page as its pull-to-refresh does. Both layouts share one view model.
class APP_EXPORT TodayView : public QWidget
{
    Q_OBJECT

public:
    // The view makes its view model when none is given, and owns it.
    explicit TodayView(TodayViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~TodayView() override;

    TodayViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Compact;

    QWidget *buildCompact();
    void refreshCompact();

    TodayViewModel *_viewModel;
    LayoutHost *_host;
    Compact *_c;
};
