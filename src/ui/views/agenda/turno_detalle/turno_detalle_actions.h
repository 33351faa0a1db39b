#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class TurnoDetalleViewModel;

// The appointment detail's buttons, the same in the panel and the page:
// "Preparar sesión" ("Abriendo…" while busy), "Escribirle a …" when there is
// a reservation and "Cancelar turno"; all disabled while the model is busy.
class APP_EXPORT TurnoDetalleActions : public QWidget
{
    Q_OBJECT

public:
    explicit TurnoDetalleActions(TurnoDetalleViewModel *viewModel, QWidget *parent = nullptr);

    AppButton *prepareButton() const { return _prepare; }
    AppButton *messageButton() const { return _message; }
    AppButton *cancelButton() const { return _cancel; }
    void refresh();

private:
    TurnoDetalleViewModel *_viewModel;
    AppButton *_prepare;
    AppButton *_message = nullptr;
    AppButton *_cancel;
};
