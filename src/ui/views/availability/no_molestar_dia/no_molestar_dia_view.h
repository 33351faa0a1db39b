#pragma once

#include "app_export.h"

#include <QWidget>

class LayoutHost;
class NoMolestarDiaViewModel;

// "/no-molestar-dia-view": the day editor of the do-not-disturb week as a
// page, compact or desktop by the shell's sidebar, over its own view model
// started from the weekday the schedule screen handed over.
class APP_EXPORT NoMolestarDiaView : public QWidget
{
    Q_OBJECT

public:
    explicit NoMolestarDiaView(QWidget *parent = nullptr);
    ~NoMolestarDiaView() override;

    NoMolestarDiaViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }

private:
    NoMolestarDiaViewModel *_viewModel;
    LayoutHost *_host;
};
