#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"

#include <QString>

#include <functional>
#include <optional>

class MarcosTerapeuticosApiService;

namespace core {
class DialogService;
class NavigationService;
} // namespace core

// One therapeutic framework while the therapist reads or edits it: a new one,
// one of their own (name and writing instructions of at most 1200 characters),
// or a standard one (read-only; it can be made the default, tried on a sample
// and duplicated into an own copy). With callbacks it reports to the list it
// is embedded in; without them it closes its own page after a save or a delete.
//
// Nothing overwrites a stored framework the editor could not load: until a
// load succeeds, save and delete are off and the screens offer "Reintentar".
class APP_EXPORT MarcoTerapeuticoEditorViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString contentKey() { return QStringLiteral("content"); }
    static QString ejemploKey() { return QStringLiteral("ejemplo"); }
    static constexpr int kMaxInstrucciones = 1200;

    struct Callbacks {
        std::function<void(const QString &id)> alGuardar;
        std::function<void()> alEliminar;
        std::function<void()> alCambiarPredeterminado;
        std::function<void(bool)> alCambiarEdicion;
    };

    MarcoTerapeuticoEditorViewModel(std::optional<QString> marcoId, std::optional<int> enfoqueEstandar,
                                    Callbacks callbacks = {}, QObject *parent = nullptr);

    const std::optional<QString> &marcoId() const { return _marcoId; }
    const std::optional<int> &enfoqueEstandar() const { return _enfoqueEstandar; }
    bool esEstandar() const { return _esEstandar; }
    const QString &nombre() const { return _nombre; }
    const QString &instrucciones() const { return _instrucciones; }
    bool predeterminado() const { return _predeterminado; }
    const std::optional<QString> &mensaje() const { return _mensaje; }
    const std::optional<QString> &ejemplo() const { return _ejemplo; }
    const std::optional<QString> &mensajeEjemplo() const { return _mensajeEjemplo; }
    const std::optional<QString> &instruccionesEjemplo() const { return _instruccionesEjemplo; }
    int version() const { return _version; }
    bool hayCambios() const { return _hayCambios; }
    QString titulo() const;
    bool instruccionesCambiaron() const;
    // The counter under the instructions: characters as typed, untrimmed.
    int caracteres() const { return int(_instrucciones.size()); }
    bool excedeLimite() const { return caracteres() > kMaxInstrucciones; }

    bool esperaCarga() const { return (_marcoId || _enfoqueEstandar) && !_cargado; }
    bool cargaFallida() const { return _cargaFallida; }
    bool ocupado() const { return busy(contentKey()); }
    bool armandoEjemplo() const { return busy(ejemploKey()); }
    bool editable() const { return !_esEstandar && !esperaCarga(); }
    bool puedeGuardar() const { return editable() && !ocupado(); }
    bool muestraEliminar() const { return _marcoId.has_value() && !_esEstandar; }
    bool puedeEliminar() const { return muestraEliminar() && !esperaCarga() && !ocupado(); }

    void load();
    core::Task<> cargar();

    void setNombre(const QString &text);
    void setInstrucciones(const QString &text);
    core::Task<> setPredeterminado(bool value);
    core::Task<> guardar();
    // Asks first; deletes only on "Eliminar".
    core::Task<> eliminar();
    void duplicar();
    core::Task<> verEjemplo();
    void goBack();

private:
    core::Task<> _fetch();
    core::Task<> _enviar();
    core::Task<> _borrar();
    core::Task<> _pedirEjemplo(QString instrucciones);
    void _cambio();
    void _guardado();

    MarcosTerapeuticosApiService &_api;
    core::NavigationService &_navigation;
    core::DialogService *_dialogs;

    std::optional<QString> _marcoId;
    std::optional<int> _enfoqueEstandar;
    Callbacks _callbacks;

    bool _esEstandar = false;
    QString _nombre;
    QString _instrucciones;
    bool _predeterminado = false;
    std::optional<QString> _mensaje;
    std::optional<QString> _ejemplo;
    std::optional<QString> _mensajeEjemplo;
    std::optional<QString> _instruccionesEjemplo;
    int _version = 0;
    bool _hayCambios = false;
    bool _cargado = false;
    bool _cargaFallida = false;
    QString _idGuardado;
};
