#pragma once

#include "app_export.h"

#include <QWidget>

class TurnoDetalleActions;
class TurnoDetalleViewModel;

// "/turno-detalle-view": the appointment detail as a page of the compact
// layout, with a "Volver" top bar.
class APP_EXPORT TurnoDetalleView : public QWidget
{
    Q_OBJECT

public:
    explicit TurnoDetalleView(TurnoDetalleViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~TurnoDetalleView() override;

    TurnoDetalleViewModel *viewModel() const { return _viewModel; }
    TurnoDetalleActions *actions() const { return _actions; }

private:
    TurnoDetalleViewModel *_viewModel;
    TurnoDetalleActions *_actions = nullptr;
};
