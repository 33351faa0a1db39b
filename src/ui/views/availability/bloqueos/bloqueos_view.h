#pragma once

#include "app_export.h"

#include <QWidget>

class BloqueosViewModel;
class LayoutHost;

// "/bloqueos-view": a new date block. Compact: the month calendar, the
// details and a sticky save bar; inside the shell with its sidebar, a desktop
// page with the calendar and the details side by side.
class APP_EXPORT BloqueosView : public QWidget
{
    Q_OBJECT

public:
    explicit BloqueosView(BloqueosViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~BloqueosView() override;

    BloqueosViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    BloqueosViewModel *_viewModel;
    LayoutHost *_host;
    bool _initialised = false;
};
