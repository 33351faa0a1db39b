/*
 * Lays out the buttons of an appointment and keeps their labels and press handlers in step with
 * the view model's busy state. The constructor creates them without handlers; refresh(), called
 * once at its end and then on each `changed` signal, installs or removes them. A press spawns a
 * coroutine of the view model, and the widget does not wait for its result.
 */
#include "ui/views/agenda/turno_detalle/turno_detalle_actions.h"

#include "core/async.h"
#include "ui/views/agenda/turno_detalle/turno_detalle_view_model.h"
#include "ui/widgets/common/app_button.h"

#include <QVBoxLayout>

TurnoDetalleActions::TurnoDetalleActions(TurnoDetalleViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    AppButton::Params prepare;
    prepare.label = QStringLiteral("Preparar sesión");
    prepare.fullWidth = true;
    _prepare = new AppButton(prepare);
    _prepare->setObjectName(QStringLiteral("turno-detalle-prepare"));
    column->addWidget(_prepare);
    // Decided once, at construction: refresh() never creates this button, so `_message` may stay
    // null and is tested before each use.
    if (_viewModel->reservation()) {
        AppButton::Params message;
        message.label = QStringLiteral("Escribirle a ") + _viewModel->clientFirstName();
        message.variant = AppButtonVariant::secondary;
        message.fullWidth = true;
        _message = new AppButton(message);
        _message->setObjectName(QStringLiteral("turno-detalle-message"));
        column->addWidget(_message);
    }
    AppButton::Params cancel;
    cancel.label = QStringLiteral("Cancelar turno");
    cancel.variant = AppButtonVariant::secondary;
    cancel.fullWidth = true;
    _cancel = new AppButton(cancel);
    _cancel->setObjectName(QStringLiteral("turno-detalle-cancel"));
    column->addWidget(_cancel);
    // With `this` as the receiver, Qt drops the connection when the widget is destroyed.
    connect(_viewModel, &core::BaseViewModel::changed, this, &TurnoDetalleActions::refresh);
    refresh();
}

void TurnoDetalleActions::refresh()
{
    const bool busy = _viewModel->isBusy();
    _prepare->setLabel(busy ? QStringLiteral("Abriendo…") : QStringLiteral("Preparar sesión"));
    // The handlers capture the model and not the widget, so the model has to outlive the buttons.
    TurnoDetalleViewModel *model = _viewModel;
    if (busy) {
        // Taking the handlers away keeps a second press from starting another action while one is
        // running.
        _prepare->setOnPressed({});
        if (_message)
            _message->setOnPressed({});
        _cancel->setOnPressed({});
        return;
    }
    _prepare->setOnPressed([model] { core::spawn(model->openSessionPrep(), "TurnoDetalleViewModel.openSessionPrep"); });
    if (_message)
        _message->setOnPressed([model] { core::spawn(model->messageClient(), "TurnoDetalleViewModel.messageClient"); });
    _cancel->setOnPressed([model] { core::spawn(model->cancelTurno(), "TurnoDetalleViewModel.cancelTurno"); });
}

#include "moc_turno_detalle_actions.cpp"
