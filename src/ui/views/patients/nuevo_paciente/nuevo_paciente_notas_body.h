#pragma once

#include "app_export.h"
#include "ui/views/patients/nuevo_paciente/opcion_marco.h"
#include "ui/views/patients/nuevo_paciente/opcion_plantilla.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class NuevoPacienteAvisoCarga;
class NuevoPacienteViewModel;
class TextLine;
class WrapRow;

namespace nuevo_paciente {
class Chip;
}

// The marks of a template card: the first letter of each piece of its
// summary (a standard template) or the numbers 1, 2, … (an own one); at most 6.
APP_EXPORT QStringList marcasDePlantilla(const OpcionPlantilla &opcion);
// Columns of the template grid for the width it has: 1 to 3.
APP_EXPORT int columnasPlantillas(int width);

// How the notes are written, in the desktop form: the therapist's note
// templates as cards in a grid and the frameworks as chips, each with
// "Gestionar". Until they arrive none shows (a stand-in list would read as
// the therapist's own); when their load failed, the failure stands in their
// place.
class APP_EXPORT NuevoPacienteNotasBody : public QWidget
{
    Q_OBJECT

public:
    explicit NuevoPacienteNotasBody(NuevoPacienteViewModel *viewModel, QWidget *parent = nullptr);
    ~NuevoPacienteNotasBody() override;
    void refresh();

private:
    class Grilla;

    NuevoPacienteViewModel *_vm;
    NuevoPacienteAvisoCarga *_aviso;
    QWidget *_opciones;
    Grilla *_grilla;
    QWidget *_marcosHolder;
    QPointer<WrapRow> _marcosRow;
    QList<nuevo_paciente::Chip *> _chips;
    TextLine *_vocabulario;
    QList<OpcionPlantilla> _plantillas;
    QList<OpcionMarco> _marcos;
    bool _built = false;
};
