#pragma once

#include "app_export.h"

#include <QWidget>

class DisponibilidadViewModel;
class LayoutHost;

// "/disponibilidad-view": the availability editor. Inside the shell while it
// shows its sidebar, the desktop week grid; otherwise the compact one-day
// page. Every showing has its own view model, loaded once when first shown.
class APP_EXPORT DisponibilidadView : public QWidget
{
    Q_OBJECT

public:
    explicit DisponibilidadView(DisponibilidadViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~DisponibilidadView() override;

    DisponibilidadViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    DisponibilidadViewModel *_viewModel;
    LayoutHost *_host;
    bool _loaded = false;
};
