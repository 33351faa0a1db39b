#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class AppButton;
class AppScreen;
class CircleIconButton;
class LayoutHost;
class NuevoPacienteViewModel;
class PasoDatos;
class PasoNotaGeneral;
class PasoNotas;
class PasoSesiones;
class StepProgress;
class TextLine;
class TextLink;

// "/nuevo-paciente-view": the new-patient wizard. Beside the shell's sidebar
// the one-page desktop form (NuevoPacienteDesktop); otherwise four steps with
// a bottom bar. Both layouts share one view model, so a width change keeps
// everything typed. Esc and the back key go one step back (on the first step
// they leave); nothing while the patient is being created. What the server
// did not send says so (above the steps, or in its section on the desktop)
// with "Reintentar"; F5 asks again for it.
class APP_EXPORT NuevoPacienteView : public QWidget
{
    Q_OBJECT

public:
    // The view makes its view model when none is given, and owns it.
    explicit NuevoPacienteView(NuevoPacienteViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~NuevoPacienteView() override;

    NuevoPacienteViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildCompact();
    void refreshCompact();

    NuevoPacienteViewModel *_viewModel;
    LayoutHost *_host;
    bool _initialised = false;
    QPointer<AppScreen> _screen;
    CircleIconButton *_close = nullptr;
    TextLine *_overline = nullptr;
    StepProgress *_progress = nullptr;
    QList<TextLine *> _stepNames;
    TextLine *_title = nullptr;
    TextLine *_subtitle = nullptr;
    QWidget *_steps = nullptr;
    PasoDatos *_datos = nullptr;
    PasoSesiones *_sesiones = nullptr;
    PasoNotas *_notas = nullptr;
    PasoNotaGeneral *_notaGeneral = nullptr;
    TextLine *_error = nullptr;
    AppButton *_atras = nullptr;
    AppButton *_continuar = nullptr;
    AppButton *_crear = nullptr;
    TextLink *_despues = nullptr;
    int _shownPaso = -1;
};
