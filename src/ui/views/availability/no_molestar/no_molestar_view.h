#pragma once

#include "app_export.h"

#include <QWidget>

class LayoutHost;
class NoMolestarViewModel;

// "/no-molestar-view": the do-not-disturb schedule. Inside the shell while it
// shows its sidebar, the desktop page; otherwise the compact one. Every
// showing has its own view model, initialised once when first shown.
class APP_EXPORT NoMolestarView : public QWidget
{
    Q_OBJECT

public:
    explicit NoMolestarView(NoMolestarViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~NoMolestarView() override;

    NoMolestarViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    NoMolestarViewModel *_viewModel;
    LayoutHost *_host;
    bool _initialised = false;
};
