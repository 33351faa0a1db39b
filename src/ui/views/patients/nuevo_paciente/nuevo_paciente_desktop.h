#pragma once

#include "app_export.h"
#include "core/async.h"
// The template grid's rules (marcasDePlantilla, columnasPlantillas).
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_notas_body.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class BackLink;
class DesktopPage;
class NuevoPacienteViewModel;
class QVariantAnimation;

// The desktop layout of the new-patient wizard: one scrolling page with the
// four sections, an index of them that follows the scroll position (beside
// the sections from a content width of 864, above them otherwise) and the
// action bar at the end.
class APP_EXPORT NuevoPacienteDesktop : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kIndiceAlLadoDesde = 864;
    static constexpr int kFilaDeCuatroDesde = 658;
    static constexpr int kUmbralSeccion = 160;

    explicit NuevoPacienteDesktop(NuevoPacienteViewModel *viewModel, QWidget *parent = nullptr);
    ~NuevoPacienteDesktop() override;

    // The index column's width beside the sections for a content width.
    static int anchoIndice(int contentWidth);
    // Entries per row and each entry's width of the index above the sections.
    static int entradasPorFila(int indexWidth);
    static int anchoEntrada(int indexWidth);

    int seccionActual() const { return _actual; }
    DesktopPage *page() const { return _page; }
    QWidget *seccion(int index) const;
    QWidget *indice() const;

    core::Task<> _irA(int seccion);
    core::Task<> _crear(bool conNota = true);
    void _seguirSeccion();

private:
    class Cuerpo;
    class Indice;
    class PasoIndice;
    class Secciones;
    void refresh();

    QPointer<NuevoPacienteViewModel> _vm;
    DesktopPage *_page;
    Cuerpo *_cuerpo;
    BackLink *_backLink;
    int _actual = 0;
    QPointer<QVariantAnimation> _animation;
};
