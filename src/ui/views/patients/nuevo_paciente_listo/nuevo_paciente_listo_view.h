#pragma once

#include "app_export.h"

#include <QString>
#include <QWidget>

class LayoutHost;
class NuevoPacienteListoViewModel;

// The summaries the wizard hands to the ready page.
struct NuevoPacienteListoResumenes {
    QString sesiones;
    QString recordatorios;
    QString notas;
    QString notaGeneral;
};

// "/nuevo-paciente-listo-view": the new patient is in the list. Beside the
// shell's sidebar the two-column desktop page (NuevoPacienteListoDesktop);
// otherwise one column with the summary, the invitation and the next step.
class APP_EXPORT NuevoPacienteListoView : public QWidget
{
    Q_OBJECT

public:
    // The view owns its view model.
    NuevoPacienteListoView(NuevoPacienteListoViewModel *viewModel, NuevoPacienteListoResumenes resumenes,
                           QWidget *parent = nullptr);
    ~NuevoPacienteListoView() override;

    NuevoPacienteListoViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }

private:
    QWidget *buildCompact();

    NuevoPacienteListoViewModel *_viewModel;
    NuevoPacienteListoResumenes _resumenes;
    LayoutHost *_host;
};
