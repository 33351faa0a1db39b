/*
 * Builds the notices for a failed load of the wizard and decides which one is seen. The
 * constructor makes only the notices its Parte can need and leaves the other pointers null. After
 * that sync runs on each change of the view model: it picks at most one notice from what is still
 * missing, then shows or hides the whole widget.
 */
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_aviso_carga.h"

#include "ui/views/patients/nuevo_paciente/nuevo_paciente_viewmodel.h"
#include "ui/widgets/common/load_failed_notice.h"

#include <QVBoxLayout>

NuevoPacienteAvisoCarga::NuevoPacienteAvisoCarga(NuevoPacienteViewModel *viewModel, Parte parte, bool desktop,
                                                 QWidget *parent)
    : QWidget(parent), _vm(viewModel), _parte(parte)
{
    setObjectName(QStringLiteral("nuevo-paciente-aviso-carga"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (parte != Parte::opciones) {
        _habituales = aviso(QStringLiteral("nuevo-paciente-habituales-error"), mensajeHabituales(), desktop);
        column->addWidget(_habituales);
    }
    if (parte != Parte::habituales) {
        _opciones = aviso(QStringLiteral("nuevo-paciente-opciones-error"), mensajeOpciones(), desktop);
        column->addWidget(_opciones);
    }
    if (parte == Parte::todo) {
        _todo = aviso(QStringLiteral("nuevo-paciente-carga-error"), mensajeTodo(), desktop);
        column->addWidget(_todo);
    }
    if (viewModel)
        connect(viewModel, &core::BaseViewModel::changed, this, &NuevoPacienteAvisoCarga::sync);
    sync();
}

// Each notice in a holder of its own: the notice shows itself while the load
// failed, the holder says whether it is the notice for what is missing.
QWidget *NuevoPacienteAvisoCarga::aviso(const QString &name, const QString &message, bool desktop)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new LoadFailedNotice(_vm, {.name = name, .message = message, .desktop = desktop}));
    return holder;
}

void NuevoPacienteAvisoCarga::sync()
{
    const bool fallo = _vm && _vm->pageLoadFailed();
    const bool faltanHabituales = _vm && !_vm->habitualesRecibidos();
    const bool faltanOpciones = _vm && !_vm->opcionesRecibidas();
    const bool ambas = faltanHabituales && faltanOpciones && _parte == Parte::todo;
    if (_habituales)
        _habituales->setVisible(faltanHabituales && !ambas);
    if (_opciones)
        _opciones->setVisible(faltanOpciones && !ambas);
    if (_todo)
        _todo->setVisible(ambas);
    const bool visible = fallo && (faltanHabituales || faltanOpciones);
    // Not yet in its page: showing it now would open it as a window of its own.
    if (isWindow()) {
        // Hiding is still needed without a parent: once the widget is placed in a page, showing
        // that page also shows each child that was not hidden explicitly.
        if (!visible)
            hide();
        return;
    }
    setVisible(visible);
}

#include "moc_nuevo_paciente_aviso_carga.cpp"
