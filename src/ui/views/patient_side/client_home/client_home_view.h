#pragma once

#include "app_export.h"

#include <QWidget>

class ClientHomeViewModel;
class LayoutHost;

// "/client-home-view": the patient portal's first page. Compact page with the
// bottom tab bar, or the desktop layout with the top bar from the expanded
// window class up; both over one view model, loaded once when first shown.
class APP_EXPORT ClientHomeView : public QWidget
{
    Q_OBJECT

public:
    explicit ClientHomeView(ClientHomeViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~ClientHomeView() override;

    ClientHomeViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    ClientHomeViewModel *_viewModel;
    LayoutHost *_host;
    bool _loaded = false;
};
