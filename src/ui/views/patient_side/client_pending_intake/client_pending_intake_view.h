#pragma once

#include "app_export.h"

#include <QWidget>

class ClientPendingIntakeViewModel;
class LayoutHost;

// "/client-pending-intake-view": the intake form the therapist asked for and
// the way into it. Compact page with the bottom tab bar, or the desktop
// layout with the top bar from the expanded window class up.
class APP_EXPORT ClientPendingIntakeView : public QWidget
{
    Q_OBJECT

public:
    explicit ClientPendingIntakeView(ClientPendingIntakeViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~ClientPendingIntakeView() override;

    ClientPendingIntakeViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    ClientPendingIntakeViewModel *_viewModel;
    LayoutHost *_host;
    bool _loaded = false;
};
