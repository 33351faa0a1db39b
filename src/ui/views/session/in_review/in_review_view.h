#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class AppSkeleton;
class InReviewViewModel;
class NoticeBanner;
class TextLine;

// "/in-review-view": the notice of an application under review or of an
// account not enabled, the same single column in every window size.
class APP_EXPORT InReviewView : public QWidget
{
    Q_OBJECT

public:
    // The view makes its view model when none is given, and owns it.
    explicit InReviewView(InReviewViewModel *viewModel = nullptr, QWidget *parent = nullptr);

    InReviewViewModel *viewModel() const { return _viewModel; }

private:
    class Badge;
    void refresh();

    InReviewViewModel *_viewModel;
    AppSkeleton *_skeleton;
    Badge *_badge;
    TextLine *_title;
    TextLine *_text;
    NoticeBanner *_approvalNotice;
    NoticeBanner *_pauseNotice;
    AppButton *_logout;
};
