/*
 * Loads, edits, saves, deletes and samples one framework on top of the base class's editor flow.
 * _fetch fills the fields from the full list, the setters change them and notify, and _enviar
 * sends trimmed copies and leaves the stored id in _idGuardado. A coroutine that touches members
 * after a service call takes aliveGuard first and checks it after the wait, because the view model
 * can be gone by then. A save with an unknown outcome sets _sinRespuesta, which makes the next
 * attempt search the server's list before it creates anything.
 */
#include "ui/views/templates/marco_terapeutico_editor/marco_terapeutico_editor_viewmodel.h"

#include "core/service_locator.h"
#include "models/templates/marcos_terapeuticos_resumen_dto.h"
#include "services/templates/marcos_terapeuticos_api_service.h"
#include "services/session/api_service.h"

namespace {

// One constant, because setPredeterminado also compares _mensaje with it to clear its own failure
// text and no other message.
const QString kNoSeGuardoDefecto = QStringLiteral("No se pudo cambiar el marco por defecto.");

} // namespace

// The callbacks arrive by value and are split up: three are moved into the base class, the fourth
// into this class. Each is moved from once, so the order of base first and members after does no
// harm.
MarcoTerapeuticoEditorViewModel::MarcoTerapeuticoEditorViewModel(std::optional<QString> marcoId,
                                                                 std::optional<int> enfoqueEstandar,
                                                                 Callbacks callbacks, QObject *parent)
    : TemplateEditorViewModel(std::move(marcoId), enfoqueEstandar,
                              Texts{.tituloNuevo = QStringLiteral("Nuevo marco"),
                                    .noSeCargo = QStringLiteral("No se pudo cargar el marco."),
                                    .noSeRecargo = QStringLiteral("No se pudo actualizar el marco."),
                                    .descartarAlRecargar = QStringLiteral("Tenés cambios sin guardar en este marco. Si lo "
                                                                          "volvés a cargar, se pierden."),
                                    .noExiste = QStringLiteral("El marco no existe."),
                                    .noSeGuardo = QStringLiteral("No se pudo guardar el marco."),
                                    .tituloEliminar = QStringLiteral("Eliminar marco"),
                                    .noSeElimino = QStringLiteral("No se pudo eliminar el marco."),
                                    .sinRespuesta = QStringLiteral("No sabemos si se guardó el marco: %1. Todavía no "
                                                                   "aparece en tus marcos; si tocás «Guardar», lo "
                                                                   "buscamos otra vez antes de guardarlo.")},
                              EditorCallbacks{.alGuardar = std::move(callbacks.alGuardar),
                                              .alEliminar = std::move(callbacks.alEliminar),
                                              .alCambiarEdicion = std::move(callbacks.alCambiarEdicion)},
                              parent),
      _api(core::locator().get<MarcosTerapeuticosApiService>()),
      _alCambiarPredeterminado(std::move(callbacks.alCambiarPredeterminado))
{
}

// False until there is a sample. Both sides are trimmed text, so a trailing space added after the
// sample was made does not count as a change.
bool MarcoTerapeuticoEditorViewModel::instruccionesCambiaron() const
{
    return _ejemplo.has_value() && _instrucciones.trimmed() != _instruccionesEjemplo.value_or(QString());
}

core::Task<> MarcoTerapeuticoEditorViewModel::_fetch()
{
    const auto alive = aliveGuard();
    const models::MarcosTerapeuticosResumenDto resumen = co_await _api.list();
    if (!alive)
        co_return;
    bool found = false;
    // Without an own id the approach number is dereferenced, so one of the two ids has to be set
    // before a fetch.
    if (!_itemId) {
        for (const models::MarcoEstandarDto &estandar : resumen.estandar()) {
            if (estandar.enfoqueTerapeutico() == *_estandar) {
                // _esEstandar decides later whether the default switch is sent at once and whether
                // a save creates or updates.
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
            if (propio.id() == *_itemId) {
                _esEstandar = false;
                _nombre = propio.nombre();
                _instrucciones = propio.instrucciones();
                _predeterminado = propio.predeterminado();
                found = true;
                break;
            }
        }
    }
    // The list was read but the framework is not in it, for instance because it was deleted
    // elsewhere. The fields keep their earlier values.
    if (!found) {
        _noEncontrado();
        co_return;
    }
    _cargaLista();
}

// A field that reports the text it already holds changes nothing.
void MarcoTerapeuticoEditorViewModel::setInstrucciones(const QString &text)
{
    if (text == _instrucciones)
        return;
    _instrucciones = text;
    _cambio();
    notifyListeners();
}

// Works in two ways: for an own framework the switch is one more unsaved edit that _enviar sends
// with the rest, while for a standard one it goes to the server at once.
core::Task<> MarcoTerapeuticoEditorViewModel::setPredeterminado(bool value)
{
    if (!_esEstandar) {
        _predeterminado = value;
        _cambio();
        notifyListeners();
        co_return;
    }
    if (!_estandar || value == _predeterminado)
        co_return;
    // The integrative approach is what the account falls back on: it cannot be switched off.
    if (!value && *_estandar == 0)
        co_return;
    // Switching a standard framework off means making approach 0 the default. With _estandar 3,
    // true sends 3 and false sends 0.
    const std::optional<int> enfoque = value ? _estandar : std::optional<int>(0);
    const auto alive = aliveGuard();
    bool failed = false;
    try {
        co_await _api.setPredeterminado(enfoque);
    } catch (...) {
        failed = true;
    }
    if (!alive)
        co_return;
    // _predeterminado was not touched yet, so notifying makes the views show the old value again
    // beside the message.
    if (failed) {
        _mensaje = kNoSeGuardoDefecto;
        notifyListeners();
        co_return;
    }
    _predeterminado = value;
    if (_mensaje == kNoSeGuardoDefecto)
        _mensaje.reset();
    if (_alCambiarPredeterminado)
        _alCambiarPredeterminado();
    notifyListeners();
}

// Gives the first reason that blocks a save, or nothing. It checks the trimmed text that _enviar
// would send: 1200 characters followed by five spaces pass here, although caracteres() counts
// 1205.
std::optional<QString> MarcoTerapeuticoEditorViewModel::_faltaParaGuardar() const
{
    const QString instrucciones = _instrucciones.trimmed();
    if (_nombre.trimmed().isEmpty())
        return QStringLiteral("Poné un nombre al marco.");
    if (instrucciones.isEmpty())
        return QStringLiteral("Escribí las instrucciones de redacción.");
    if (ui::wholeCharacterCount(instrucciones) > kMaxInstrucciones)
        return QStringLiteral("Las instrucciones admiten hasta 1200 caracteres.");
    return std::nullopt;
}

core::Task<> MarcoTerapeuticoEditorViewModel::_enviar()
{
    const auto alive = aliveGuard();
    // Copied before the first wait, so that typing during the save changes neither what is sent
    // nor what is searched for.
    const QString nombre = _nombre.trimmed();
    const QString instrucciones = _instrucciones.trimmed();
    const bool predeterminado = _predeterminado;
    models::MarcoTerapeuticoDto guardado;
    if (!_itemId || _esEstandar) {
        // A new one whose save got no answer may be stored already: it is
        // looked for first, and only one the server does not have is sent.
        std::optional<QString> encontrado;
        // If this search throws, the flag stays set and nothing is created, so the next attempt
        // searches again.
        if (_sinRespuesta) {
            encontrado = co_await _buscarCreado(nombre, instrucciones);
            if (!alive)
                co_return;
            _sinRespuesta = false;
        }
        // The error is kept and handled after the block because C++ does not allow co_await inside
        // a catch handler, and the search below needs it.
        std::exception_ptr fallo;
        try {
            if (!encontrado)
                guardado = co_await _api.create(nombre, instrucciones, predeterminado);
        } catch (...) {
            fallo = std::current_exception();
        }
        if (!alive)
            co_return;
        if (fallo && ApiService::isUnknownOutcome(fallo)) {
            // Set before the search: if that fails or finds nothing, the flag stays and the first
            // error is thrown on.
            _sinRespuesta = true;
            _causaSinRespuesta = ApiService::unknownOutcomeCause(fallo);
            try {
                encontrado = co_await _buscarCreado(nombre, instrucciones);
            } catch (...) {
                // The list could not be read either: still not known.
            }
            if (!alive)
                co_return;
            // The framework was stored and only the answer was lost, so this counts as a
            // successful save.
            if (encontrado) {
                _sinRespuesta = false;
                fallo = nullptr;
            }
        }
        if (fallo)
            std::rethrow_exception(fallo);
        if (encontrado) {
            _idGuardado = *encontrado;
            co_return;
        }
    } else {
        const QString id = *_itemId;
        guardado = co_await _api.update(id, nombre, instrucciones, predeterminado);
    }
    if (!alive)
        co_return;
    _idGuardado = guardado.id();
}

// Expects trimmed arguments and trims the stored texts to match. The loop does not stop at a
// match, so of two equal frameworks the last in the list wins. The strings come by value because
// the coroutine keeps using them after the wait.
core::Task<std::optional<QString>> MarcoTerapeuticoEditorViewModel::_buscarCreado(QString nombre,
                                                                                    QString instrucciones)
{
    const models::MarcosTerapeuticosResumenDto resumen = co_await _api.list();
    std::optional<QString> encontrado;
    for (const models::MarcoTerapeuticoDto &propio : resumen.propios())
        if (propio.nombre().trimmed() == nombre && propio.instrucciones().trimmed() == instrucciones)
            encontrado = propio.id();
    co_return encontrado;
}

core::Task<> MarcoTerapeuticoEditorViewModel::_borrar()
{
    const QString id = *_itemId;
    co_await _api.del(id);
}

// Keeps the name and instructions as the start of the copy, but not the default mark or the
// sample, which belonged to the source.
void MarcoTerapeuticoEditorViewModel::duplicar()
{
    _predeterminado = false;
    _ejemplo.reset();
    _instruccionesEjemplo.reset();
    _comoCopia();
    notifyListeners();
}

core::Task<> MarcoTerapeuticoEditorViewModel::verEjemplo()
{
    // A second request while one is running is dropped; runBusy below works under the same key
    // that armandoEjemplo reads.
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
    // The sample is stored with the instructions that were sent, not those now in the field, so
    // instruccionesCambiaron also notices typing during the wait. If the request throws, the
    // earlier pair stays as it was.
    _ejemplo = texto;
    _instruccionesEjemplo = instrucciones;
    notifyListeners();
}

#include "moc_marco_terapeutico_editor_viewmodel.cpp"
