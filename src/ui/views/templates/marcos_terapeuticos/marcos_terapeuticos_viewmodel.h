#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/templates/marcos_terapeuticos_resumen_dto.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

class CurrentRouteService;
class MarcosTerapeuticosApiService;

namespace core {
class DialogService;
class NavigationService;
} // namespace core

// Which framework the desktop detail shows: an own one by id, a standard one
// by approach index, or neither for a new framework.
struct APP_EXPORT MarcoSeleccion {
    std::optional<QString> propio;
    std::optional<int> estandar;

    static const MarcoSeleccion &nuevo();
    bool esNuevo() const { return !propio && !estandar; }
    // "nuevo", "estandar:<index>" or "propio:<id>".
    QString toString() const;

    friend bool operator==(const MarcoSeleccion &, const MarcoSeleccion &) = default;
};

APP_EXPORT std::size_t qHash(const MarcoSeleccion &seleccion, std::size_t seed = 0) noexcept;

// The "Marcos terapéuticos" screen: the therapist's own frameworks and the
// standard ones. On the desktop it keeps a selection whose editor is embedded
// beside the list, follows that editor's unsaved changes and asks before they
// are dropped (when switching frameworks and when the shell leaves the section).
class APP_EXPORT MarcosTerapeuticosViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString contentKey() { return QStringLiteral("content"); }

    explicit MarcosTerapeuticosViewModel(QObject *parent = nullptr);
    ~MarcosTerapeuticosViewModel() override;

    const models::MarcosTerapeuticosResumenDto &resumen() const { return _resumen; }
    const std::optional<MarcoSeleccion> &seleccion() const { return _seleccion; }
    bool cambiosSinGuardar() const { return _cambiosSinGuardar; }
    bool cargando() const;
    // An own framework's instructions as one short line: runs of white space
    // made one blank, and past 48 characters the first 45 and "…".
    static QString resumenDe(const QString &instrucciones);

    void load();
    core::Task<> cargar();

    core::Task<> seleccionar(MarcoSeleccion seleccion);
    core::Task<> seleccionarNuevo();
    core::Task<> seleccionarPropio(QString id);
    core::Task<> seleccionarEstandar(int enfoque);

    // Compact: the editor as a page of its own; the list reloads when it closes.
    core::Task<> openPropio(QString id);
    core::Task<> openEstandar(int enfoque);
    core::Task<> crear();
    void goBack();
    bool puedeVolver() const;

    // What the embedded editor reports.
    void alGuardar(const QString &id);
    void alEliminar();
    void alCambiarPredeterminado();
    void alCambiarEdicion(bool cambios);

    void dispose() override;

private:
    core::Task<> _fetch();
    void _asegurarSeleccion();
    core::Task<bool> _descartarCambios(bool alSalir);
    core::Task<bool> _puedeSalir();
    core::Task<> _abrirEditor(std::optional<QString> id, std::optional<int> enfoque);

    MarcosTerapeuticosApiService &_api;
    core::NavigationService &_navigation;
    core::DialogService *_dialogs;
    models::MarcosTerapeuticosResumenDto _resumen;
    std::optional<MarcoSeleccion> _seleccion;
    bool _cambiosSinGuardar = false;
    std::function<void()> _removeLeaveGuard;
};
