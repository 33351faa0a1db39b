#pragma once

#include "app_export.h"

#include <QWidget>

class TurnoDetalleActions;
class TurnoDetalleViewModel;

// The appointment detail as a right side panel of the desktop agenda (440
// wide): the selected appointment's facts and its three actions.
class APP_EXPORT TurnoDetallePanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 440;

    explicit TurnoDetallePanel(TurnoDetalleViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~TurnoDetallePanel() override;

    TurnoDetalleViewModel *viewModel() const { return _viewModel; }
    TurnoDetalleActions *actions() const { return _actions; }

private:
    TurnoDetalleViewModel *_viewModel;
    TurnoDetalleActions *_actions = nullptr;
};
