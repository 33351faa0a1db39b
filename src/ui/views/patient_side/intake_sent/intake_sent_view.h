#pragma once

#include "app_export.h"

#include <QWidget>

class IntakeSentViewModel;
class LayoutHost;

// "/intake-sent-view": the booking request was sent. Compact page with the
// two buttons at the bottom, or the desktop layout from the expanded window
// class up; nothing is loaded.
class APP_EXPORT IntakeSentView : public QWidget
{
    Q_OBJECT

public:
    explicit IntakeSentView(IntakeSentViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~IntakeSentView() override;

    IntakeSentViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }

private:
    IntakeSentViewModel *_viewModel;
    LayoutHost *_host;
};
