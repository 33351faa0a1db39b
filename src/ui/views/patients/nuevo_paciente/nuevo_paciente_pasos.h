#pragma once

#include "app_export.h"
#include "core/async.h"
#include "ui/views/patients/nuevo_paciente/opcion_marco.h"
#include "ui/views/patients/nuevo_paciente/opcion_plantilla.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class AppCard;
class AppSwitch;
class NotaGeneralEditor;
class NuevoPacienteViewModel;
class SegmentedTabs;
class SelectChip;
class TapSurface;
class TextLine;
class WrapRow;
class AppAvatar;

namespace nuevo_paciente {
class CampoTexto;
class Contador;
class Selector;
}

// Asks for the month therapy began (1950 to today), starting on the month
// held or on this month; a pick goes to `setEnTerapiaDesde`, a dismissal
// changes nothing.
APP_EXPORT core::Task<> elegirMesEnTerapia(QWidget *context, NuevoPacienteViewModel *viewModel);
// Offers the therapist's intake forms for sending the intake link (first
// action share, no copied notice); nothing opens without forms.
APP_EXPORT core::Task<> compartirLinkAdmision(QWidget *context, NuevoPacienteViewModel *viewModel);

// Step 0 of the compact wizard: the preview of the name, the contact fields,
// the therapy so far and the intake-link card.
class APP_EXPORT PasoDatos : public QWidget
{
    Q_OBJECT

public:
    explicit PasoDatos(NuevoPacienteViewModel *viewModel, QWidget *parent = nullptr);
    void refresh();
    nuevo_paciente::CampoTexto *telefono() const { return _telefono; }

private:
    QPointer<NuevoPacienteViewModel> _vm;
    AppAvatar *_avatar;
    TextLine *_nombre;
    nuevo_paciente::CampoTexto *_telefono;
    nuevo_paciente::Selector *_desde;
    nuevo_paciente::Contador *_sesiones;
};

// Step 1: the price, the modality and the WhatsApp reminders, once the
// habitual values arrived.
class APP_EXPORT PasoSesiones : public QWidget
{
    Q_OBJECT

public:
    explicit PasoSesiones(NuevoPacienteViewModel *viewModel, QWidget *parent = nullptr);
    void refresh();

private:
    QPointer<NuevoPacienteViewModel> _vm;
    QWidget *_contenido;
    SegmentedTabs *_modalidad;
    TextLine *_recordatorioLinea;
    AppSwitch *_recordatorio;
};

// Step 2: a row per note template with its radio mark, the framework chips
// and the summary of both, once the options arrived.
class APP_EXPORT PasoNotas : public QWidget
{
    Q_OBJECT

public:
    explicit PasoNotas(NuevoPacienteViewModel *viewModel, QWidget *parent = nullptr);
    void refresh();

private:
    class FilaPlantilla;
    void rebuildOptions();

    QPointer<NuevoPacienteViewModel> _vm;
    QWidget *_contenido;
    QWidget *_plantillasBox;
    QList<FilaPlantilla *> _filas;
    WrapRow *_marcosRow = nullptr;
    QList<SelectChip *> _chips;
    QWidget *_marcosHolder;
    TextLine *_vocabulario;
    TextLine *_resumen;
    QList<OpcionPlantilla> _shownPlantillas;
    QList<OpcionMarco> _shownMarcos;
    bool _built = false;
};

// Step 3: the shared general-note editor.
class APP_EXPORT PasoNotaGeneral : public QWidget
{
    Q_OBJECT

public:
    explicit PasoNotaGeneral(NuevoPacienteViewModel *viewModel, QWidget *parent = nullptr);
    void refresh();
    NotaGeneralEditor *editor() const { return _editor; }

private:
    QPointer<NuevoPacienteViewModel> _vm;
    NotaGeneralEditor *_editor;
    QString _nombre;
};
