#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/templates/seccion_plantilla_dto.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class PlantillasNotaApiService;

namespace core {
class DialogService;
class NavigationService;
class SnackbarService;
} // namespace core

// One editable section of a template. Its id comes from one counter for the
// whole process and stays with the section while it moves, so the screens
// keep each section's fields by it.
struct APP_EXPORT SeccionDraft {
    int id = 0;
    QString nombre;
    QString descripcion;
    bool expandida = false;

    static SeccionDraft nueva(QString nombre = {}, QString descripcion = {}, bool expandida = true);
};

// One note template while the therapist reads or edits it: a new one, one of
// their own, or a standard one (read-only: it can be made the default or
// duplicated into an own copy). With callbacks it reports to the list it is
// embedded in; without them it closes its own page after a save or a delete.
//
// Nothing overwrites a stored template the editor could not load: until a
// load succeeds, save and delete are off and the screens offer "Reintentar".
class APP_EXPORT PlantillaNotaEditorViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString contentKey() { return QStringLiteral("content"); }
    static constexpr int kMaxSecciones = 10;

    struct Callbacks {
        std::function<void(const QString &id)> alGuardar;
        std::function<void()> alEliminar;
        std::function<void()> alCambiarPredeterminada;
        std::function<void(bool)> alCambiarEdicion;
    };

    PlantillaNotaEditorViewModel(std::optional<QString> plantillaId, std::optional<int> estiloEstandar,
                                 Callbacks callbacks = {}, QObject *parent = nullptr);

    const std::optional<QString> &plantillaId() const { return _plantillaId; }
    const std::optional<int> &estiloEstandar() const { return _estiloEstandar; }
    bool esEstandar() const { return _esEstandar; }
    const QString &nombre() const { return _nombre; }
    const QString &cuandoUsarla() const { return _cuandoUsarla; }
    bool predeterminada() const { return _predeterminada; }
    const QList<SeccionDraft> &secciones() const { return _secciones; }
    const std::optional<QString> &mensaje() const { return _mensaje; }
    int revision() const { return _revision; }
    bool hayCambios() const { return _hayCambios; }
    QString titulo() const;

    // A template was asked for and no load has brought it yet (or the last failed).
    bool esperaCarga() const { return (_plantillaId || _estiloEstandar) && !_cargada; }
    // The last load failed or did not find the template: "Reintentar" is offered.
    bool cargaFallida() const { return _cargaFallida; }
    bool ocupado() const { return busy(contentKey()); }
    // Editable: not standard and nothing left to load.
    bool editable() const { return !_esEstandar && !esperaCarga(); }
    bool puedeGuardar() const { return editable() && !ocupado(); }
    bool muestraEliminar() const { return _plantillaId.has_value() && !_esEstandar; }
    bool puedeEliminar() const { return muestraEliminar() && !esperaCarga() && !ocupado(); }

    // Loads when a template was asked for; started by the view once it is ready.
    void load();
    core::Task<> cargar();

    void setNombre(const QString &text);
    void setCuando(const QString &text);
    void setPredeterminada(bool value);
    void agregar();
    void eliminarSeccion(int index);
    void mover(int index, int step);
    void reordenar(int from, int to);
    void toggle(int index);
    void setSeccionNombre(int index, const QString &text);
    void setSeccionDescripcion(int index, const QString &text);
    void duplicar();

    core::Task<> guardar();
    // Asks first; deletes only on "Eliminar".
    core::Task<> eliminar();
    core::Task<> usarPredeterminada();

    QList<models::SeccionPlantillaDto> vistaPrevia() const;
    // The title of either preview (the screens show it): the name as typed,
    // else "Vista previa".
    QString tituloVistaPrevia() const;
    void goBack();

private:
    core::Task<> _fetch();
    core::Task<> _enviar();
    core::Task<> _borrar();
    void _marcarCambio();
    void _marcarGuardado();

    PlantillasNotaApiService &_api;
    core::NavigationService &_navigation;
    core::DialogService *_dialogs;
    core::SnackbarService *_snackbar;

    std::optional<QString> _plantillaId;
    std::optional<int> _estiloEstandar;
    Callbacks _callbacks;

    bool _esEstandar = false;
    QString _nombre;
    QString _cuandoUsarla;
    bool _predeterminada = false;
    QList<SeccionDraft> _secciones;
    std::optional<QString> _mensaje;
    int _revision = 0;
    bool _hayCambios = false;
    bool _cargada = false;
    bool _cargaFallida = false;
    // What the last save answered, read after the busy work.
    QString _idGuardado;
};
