#include "ui/views/templates/marco_terapeutico_editor/marco_terapeutico_editor_viewmodel.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "models/templates/marcos_terapeuticos_resumen_dto.h"
#include "services/templates/marcos_terapeuticos_api_service.h"

namespace {

const QString kNoSeGuardoDefecto = QStringLiteral("No se pudo cambiar el marco por defecto.");

} // namespace

MarcoTerapeuticoEditorViewModel::MarcoTerapeuticoEditorViewModel(std::optional<QString> marcoId,
                                                                 std::optional<int> enfoqueEstandar,
                                                                 Callbacks callbacks, QObject *parent)
    : core::BaseViewModel(parent),
      _api(core::locator().get<MarcosTerapeuticosApiService>()),
      _navigation(core::locator().get<core::NavigationService>()),
      _dialogs(core::locator().isRegistered<core::DialogService>() ? &core::locator().get<core::DialogService>()
                                                                    : nullptr),
      _marcoId(std::move(marcoId)),
      _enfoqueEstandar(enfoqueEstandar),
      _callbacks(std::move(callbacks))
{
}

QString MarcoTerapeuticoEditorViewModel::titulo() const
{
    const QString nombre = _nombre.trimmed();
    if (!nombre.isEmpty())
        return nombre;
    return _marcoId ? QStringLiteral("Sin nombre") : QStringLiteral("Nuevo marco");
}

bool MarcoTerapeuticoEditorViewModel::instruccionesCambiaron() const
{
    return _ejemplo.has_value() && _instrucciones.trimmed() != _instruccionesEjemplo.value_or(QString());
}

void MarcoTerapeuticoEditorViewModel::load()
{
    core::spawn(cargar(), "MarcoTerapeuticoEditorViewModel.load");
}

core::Task<> MarcoTerapeuticoEditorViewModel::cargar()
{
    if (!_marcoId && !_enfoqueEstandar)
        co_return;
    const auto alive = aliveGuard();
    bool failed = false;
    try {
        core::Task<> work = _fetch();
        co_await runBusy(contentKey(), std::move(work), Rethrow::Yes);
    } catch (...) {
        failed = true;
    }
    if (!alive)
        co_return;
    if (failed) {
        _cargaFallida = true;
        _mensaje = QStringLiteral("No se pudo cargar el marco.");
    }
    notifyListeners();
}

core::Task<> MarcoTerapeuticoEditorViewModel::_fetch()
{
    const auto alive = aliveGuard();
    const models::MarcosTerapeuticosResumenDto resumen = co_await _api.list();
    if (!alive)
        co_return;
    bool found = false;
    if (!_marcoId) {
        for (const models::MarcoEstandarDto &estandar : resumen.estandar()) {
            if (estandar.enfoqueTerapeutico() == *_enfoqueEstandar) {
                _esEstandar = true;
                _nombre = estandar.nombre();
                _instrucciones = estandar.instrucciones();
                _predeterminado = estandar.predeterminado();
                found = true;
                break;
            }
        }
    } else {
        for (const models::MarcoTerapeuticoDto &propio : resumen.propios()) {
            if (propio.id() == *_marcoId) {
                _esEstandar = false;
                _nombre = propio.nombre();
                _instrucciones = propio.instrucciones();
                _predeterminado = propio.predeterminado();
                found = true;
                break;
            }
        }
    }
    if (!found) {
        _cargaFallida = true;
        _mensaje = QStringLiteral("El marco no existe.");
        co_return;
    }
    _cargado = true;
    _cargaFallida = false;
    _mensaje.reset();
    ++_version;
}

void MarcoTerapeuticoEditorViewModel::_cambio()
{
    if (_hayCambios)
        return;
    _hayCambios = true;
    if (_callbacks.alCambiarEdicion)
        _callbacks.alCambiarEdicion(true);
}

void MarcoTerapeuticoEditorViewModel::_guardado()
{
    if (!_hayCambios)
        return;
    _hayCambios = false;
    if (_callbacks.alCambiarEdicion)
        _callbacks.alCambiarEdicion(false);
}

// A field that reports the text it already holds changes nothing.
void MarcoTerapeuticoEditorViewModel::setNombre(const QString &text)
{
    if (text == _nombre)
        return;
    _nombre = text;
    _cambio();
    notifyListeners();
}

void MarcoTerapeuticoEditorViewModel::setInstrucciones(const QString &text)
{
    if (text == _instrucciones)
        return;
    _instrucciones = text;
    _cambio();
    notifyListeners();
}

core::Task<> MarcoTerapeuticoEditorViewModel::setPredeterminado(bool value)
{
    if (!_esEstandar) {
        _predeterminado = value;
        _cambio();
        notifyListeners();
        co_return;
    }
    if (!_enfoqueEstandar || value == _predeterminado)
        co_return;
    // The integrative approach is what the account falls back on: it cannot be switched off.
    if (!value && *_enfoqueEstandar == 0)
        co_return;
    const std::optional<int> enfoque = value ? _enfoqueEstandar : std::optional<int>(0);
    const auto alive = aliveGuard();
    bool failed = false;
    try {
        co_await _api.setPredeterminado(enfoque);
    } catch (...) {
        failed = true;
    }
    if (!alive)
        co_return;
    if (failed) {
        _mensaje = kNoSeGuardoDefecto;
        notifyListeners();
        co_return;
    }
    _predeterminado = value;
    if (_mensaje == kNoSeGuardoDefecto)
        _mensaje.reset();
    if (_callbacks.alCambiarPredeterminado)
        _callbacks.alCambiarPredeterminado();
    notifyListeners();
}

core::Task<> MarcoTerapeuticoEditorViewModel::guardar()
{
    if (!puedeGuardar())
        co_return;
    const QString nombre = _nombre.trimmed();
    const QString instrucciones = _instrucciones.trimmed();
    if (nombre.isEmpty()) {
        _mensaje = QStringLiteral("Poné un nombre al marco.");
        notifyListeners();
        co_return;
    }
    if (instrucciones.isEmpty()) {
        _mensaje = QStringLiteral("Escribí las instrucciones de redacción.");
        notifyListeners();
        co_return;
    }
    if (instrucciones.size() > kMaxInstrucciones) {
        _mensaje = QStringLiteral("Las instrucciones admiten hasta 1200 caracteres.");
        notifyListeners();
        co_return;
    }
    _mensaje.reset();
    notifyListeners();
    const auto alive = aliveGuard();
    bool failed = false;
    try {
        core::Task<> work = _enviar();
        co_await runBusy(contentKey(), std::move(work), Rethrow::Yes);
    } catch (...) {
        failed = true;
    }
    if (!alive)
        co_return;
    if (failed) {
        _mensaje = QStringLiteral("No se pudo guardar el marco.");
        notifyListeners();
        co_return;
    }
    _guardado();
    if (_callbacks.alGuardar) {
        const QString id = _idGuardado;
        _callbacks.alGuardar(id);
    } else {
        _navigation.back(true);
    }
    notifyListeners();
}

core::Task<> MarcoTerapeuticoEditorViewModel::_enviar()
{
    const auto alive = aliveGuard();
    const QString nombre = _nombre.trimmed();
    const QString instrucciones = _instrucciones.trimmed();
    const bool predeterminado = _predeterminado;
    models::MarcoTerapeuticoDto guardado;
    if (!_marcoId || _esEstandar) {
        guardado = co_await _api.create(nombre, instrucciones, predeterminado);
    } else {
        const QString id = *_marcoId;
        guardado = co_await _api.update(id, nombre, instrucciones, predeterminado);
    }
    if (!alive)
        co_return;
    _idGuardado = guardado.id();
}

core::Task<> MarcoTerapeuticoEditorViewModel::eliminar()
{
    if (!puedeEliminar())
        co_return;
    const auto alive = aliveGuard();
    if (_dialogs) {
        core::DialogRequest request;
        request.title = QStringLiteral("Eliminar marco");
        request.description = QStringLiteral("Se elimina “") + titulo() + QStringLiteral("”. No se puede deshacer.");
        request.mainButtonTitle = QStringLiteral("Eliminar");
        request.secondaryButtonTitle = QStringLiteral("Cancelar");
        const std::optional<core::DialogResponse> answer = co_await _dialogs->showDialog(request);
        if (!alive || !answer || !answer->confirmed)
            co_return;
    }
    if (!puedeEliminar())
        co_return;
    bool failed = false;
    try {
        core::Task<> work = _borrar();
        co_await runBusy(contentKey(), std::move(work), Rethrow::Yes);
    } catch (...) {
        failed = true;
    }
    if (!alive)
        co_return;
    if (failed) {
        _mensaje = QStringLiteral("No se pudo eliminar el marco.");
        notifyListeners();
        co_return;
    }
    _guardado();
    if (_callbacks.alEliminar)
        _callbacks.alEliminar();
    else
        _navigation.back(true);
}

core::Task<> MarcoTerapeuticoEditorViewModel::_borrar()
{
    const QString id = *_marcoId;
    co_await _api.del(id);
}

void MarcoTerapeuticoEditorViewModel::duplicar()
{
    _esEstandar = false;
    _nombre = _nombre + QStringLiteral(" (copia)");
    _predeterminado = false;
    _ejemplo.reset();
    _instruccionesEjemplo.reset();
    ++_version;
    _cambio();
    notifyListeners();
}

core::Task<> MarcoTerapeuticoEditorViewModel::verEjemplo()
{
    if (armandoEjemplo())
        co_return;
    const QString instrucciones = _instrucciones.trimmed();
    if (instrucciones.isEmpty()) {
        _mensajeEjemplo = QStringLiteral("Escribí las instrucciones para ver un ejemplo.");
        _ejemplo.reset();
        notifyListeners();
        co_return;
    }
    _mensajeEjemplo.reset();
    notifyListeners();
    core::Task<> work = _pedirEjemplo(instrucciones);
    co_await runBusy(ejemploKey(), std::move(work));
}

core::Task<> MarcoTerapeuticoEditorViewModel::_pedirEjemplo(QString instrucciones)
{
    const auto alive = aliveGuard();
    const QString texto = co_await _api.ejemplo(instrucciones);
    if (!alive)
        co_return;
    _ejemplo = texto;
    _instruccionesEjemplo = instrucciones;
    notifyListeners();
}

void MarcoTerapeuticoEditorViewModel::goBack()
{
    _navigation.back();
}

#include "moc_marco_terapeutico_editor_viewmodel.cpp"
