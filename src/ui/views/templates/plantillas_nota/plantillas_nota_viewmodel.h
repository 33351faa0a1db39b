#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/templates/plantillas_nota_resumen_dto.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

class CurrentRouteService;
class PlantillasNotaApiService;

namespace core {
class DialogService;
class NavigationService;
} // namespace core

// Which template the desktop detail shows: an own one by id, a standard one
// by style, or neither for a new template.
struct APP_EXPORT PlantillaSeleccion {
    std::optional<QString> propia;
    std::optional<int> estandar;

    static const PlantillaSeleccion &nueva();
    bool esNueva() const { return !propia && !estandar; }
    // "nueva", "estandar:<code>" or "propia:<id>".
    QString toString() const;

    friend bool operator==(const PlantillaSeleccion &, const PlantillaSeleccion &) = default;
};

APP_EXPORT std::size_t qHash(const PlantillaSeleccion &seleccion, std::size_t seed = 0) noexcept;

// The "Plantillas de nota" screen: the therapist's own templates and the
// standard ones. On the desktop it keeps a selection whose editor is embedded
// beside the list, follows that editor's unsaved changes and asks before they
// are dropped (when switching templates and when the shell leaves the section).
class APP_EXPORT PlantillasNotaViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString contentKey() { return QStringLiteral("content"); }

    explicit PlantillasNotaViewModel(QObject *parent = nullptr);
    ~PlantillasNotaViewModel() override;

    const models::PlantillasNotaResumenDto &resumen() const { return _resumen; }
    const std::optional<PlantillaSeleccion> &seleccion() const { return _seleccion; }
    bool cambiosSinGuardar() const { return _cambiosSinGuardar; }
    bool cargando() const;

    void load();
    core::Task<> cargar();

    core::Task<> seleccionar(PlantillaSeleccion seleccion);
    core::Task<> seleccionarNueva();
    core::Task<> seleccionarPropia(QString id);
    core::Task<> seleccionarEstandar(int estilo);

    // Compact: the editor as a page of its own; the list reloads when it closes.
    core::Task<> openPropia(QString id);
    core::Task<> openEstandar(int estilo);
    core::Task<> crear();
    void goBack();
    bool puedeVolver() const;

    // What the embedded editor reports.
    void alGuardar(const QString &id);
    void alEliminar();
    void alCambiarPredeterminada();
    void alCambiarEdicion(bool cambios);

    void dispose() override;

private:
    core::Task<> _fetch();
    void _asegurarSeleccion();
    core::Task<bool> _descartarCambios(bool alSalir);
    core::Task<bool> _puedeSalir();
    core::Task<> _abrirEditor(std::optional<QString> id, std::optional<int> estilo);

    PlantillasNotaApiService &_api;
    core::NavigationService &_navigation;
    core::DialogService *_dialogs;
    models::PlantillasNotaResumenDto _resumen;
    std::optional<PlantillaSeleccion> _seleccion;
    bool _cambiosSinGuardar = false;
    std::function<void()> _removeLeaveGuard;
};
