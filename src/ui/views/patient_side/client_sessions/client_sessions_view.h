#pragma once

#include "app_export.h"

#include <QWidget>

class ClientSessionsViewModel;
class LayoutHost;

// "/client-sessions-view": the patient's upcoming and past appointments.
// Compact page with the bottom tab bar, or the desktop layout with the top
// bar from the expanded window class up; loaded once when first shown.
class APP_EXPORT ClientSessionsView : public QWidget
{
    Q_OBJECT

public:
    explicit ClientSessionsView(ClientSessionsViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~ClientSessionsView() override;

    ClientSessionsViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    ClientSessionsViewModel *_viewModel;
    LayoutHost *_host;
    bool _loaded = false;
};
