#pragma once

#include "app_export.h"

#include <QList>
#include <QWidget>

class AppSwitch;
class NuevoPacienteAvisoCarga;
class NuevoPacienteViewModel;
class SegmentedTabs;
class TextLine;

namespace nuevo_paciente {
class Campo;
}

// The session terms in the desktop form: duration, price, modality and the
// WhatsApp reminder, starting from the therapist's habitual values. Until
// those arrive none of them shows (they would read as the therapist's own);
// when their load failed, the failure stands in their place.
class APP_EXPORT NuevoPacienteSesionesBody : public QWidget
{
    Q_OBJECT

public:
    explicit NuevoPacienteSesionesBody(NuevoPacienteViewModel *viewModel, QWidget *parent = nullptr);
    void refresh();

private:
    NuevoPacienteViewModel *_vm;
    QWidget *_terminos;
    NuevoPacienteAvisoCarga *_aviso;
    QList<int> _duraciones;
    SegmentedTabs *_duracion;
    nuevo_paciente::Campo *_duracionCampo;
    SegmentedTabs *_modalidad;
    TextLine *_recordatorioLinea;
    AppSwitch *_recordatorio;
};
