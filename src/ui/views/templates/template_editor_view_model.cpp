#include "ui/views/templates/template_editor_view_model.h"

#include "core/dialog_service.h"
#include "core/discard_question.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "services/session/api_service.h"
#include "services/shell/current_route_service.h"

TemplateEditorViewModel::TemplateEditorViewModel(std::optional<QString> itemId, std::optional<int> estandar,
                                                 Texts texts, EditorCallbacks callbacks, QObject *parent)
    : core::BaseViewModel(parent),
      _navigation(core::locator().get<core::NavigationService>()),
      _dialogs(core::locator().isRegistered<core::DialogService>() ? &core::locator().get<core::DialogService>()
                                                                    : nullptr),
      _itemId(std::move(itemId)),
      _estandar(estandar),
      _texts(std::move(texts)),
      _callbacks(std::move(callbacks))
{
    // An editor on its own page asks before its changes are dropped; an
    // embedded one leaves that to the list around it.
    if (!_callbacks.alCambiarEdicion && core::locator().isRegistered<CurrentRouteService>())
        core::locator().get<CurrentRouteService>().addUnsentTextGuard(this, [this] { return _hayCambios; });
}

QString TemplateEditorViewModel::titulo() const
{
    const QString nombre = _nombre.trimmed();
    if (!nombre.isEmpty())
        return nombre;
    // A stored item not read yet (or whose load failed): its name is not
    // known, and "Sin nombre" would say it has none.
    if (esperaCarga())
        return {};
    return _itemId ? QStringLiteral("Sin nombre") : _texts.tituloNuevo;
}

void TemplateEditorViewModel::load()
{
    core::spawn(cargar(), "TemplateEditorViewModel.load");
}

core::Task<> TemplateEditorViewModel::cargar()
{
    if (!_itemId && !_estandar)
        co_return;
    const auto alive = aliveGuard();
    // Read once already: what the fields show stays if this read fails.
    const bool recarga = _cargado;
    bool failed = false;
    try {
        core::Task<> work = _fetch();
        const QString key = cargaKey();
        co_await runBusy(key, std::move(work), Rethrow::Yes);
    } catch (...) {
        failed = true;
    }
    if (!alive)
        co_return;
    if (failed) {
        _cargaFallida = true;
        _mensaje = recarga ? _texts.noSeRecargo : _texts.noSeCargo;
        _mensajeCarga = _mensaje;
    }
    notifyListeners();
}

QString TemplateEditorViewModel::detalleRecargaFallida() const
{
    QString detail = QStringLiteral("Quedó lo que tenías en pantalla.");
    if (const QString again = pageRetryNote(); !again.isEmpty())
        detail += QLatin1Char(' ') + again;
    return detail;
}

core::Task<> TemplateEditorViewModel::recargar()
{
    if ((!_itemId && !_estandar) || cargando() || ocupado())
        co_return;
    const auto alive = aliveGuard();
    if (_hayCambios) {
        // Without anyone to ask, nothing typed is thrown away.
        if (!_dialogs)
            co_return;
        const core::DialogRequest request =
            core::DiscardQuestion::request(QStringLiteral("¿Descartar los cambios?"), _texts.descartarAlRecargar);
        const std::optional<core::DialogResponse> answer = co_await askOnPage(*_dialogs, request);
        if (!alive || !answer || !answer->confirmed)
            co_return;
        // A save or another read may have started while the question was open.
        if (cargando() || ocupado())
            co_return;
    }
    co_await cargar();
}

void TemplateEditorViewModel::_cargaLista()
{
    _cargado = true;
    _cargaFallida = false;
    _mensaje.reset();
    _mensajeCarga.reset();
    ++_revision;
    // The fields now hold what is stored.
    _guardado();
}

// Gone from the server: nothing is saved over it or deleted again.
void TemplateEditorViewModel::_noEncontrado()
{
    _cargado = false;
    _cargaFallida = true;
    _mensaje = _texts.noExiste;
    _mensajeCarga = _mensaje;
}

void TemplateEditorViewModel::_cambio()
{
    if (_hayCambios)
        return;
    _hayCambios = true;
    if (_callbacks.alCambiarEdicion)
        _callbacks.alCambiarEdicion(true);
}

void TemplateEditorViewModel::_guardado()
{
    if (!_hayCambios)
        return;
    _hayCambios = false;
    if (_callbacks.alCambiarEdicion)
        _callbacks.alCambiarEdicion(false);
}

void TemplateEditorViewModel::_comoCopia()
{
    _esEstandar = false;
    _nombre = _nombre + QStringLiteral(" (copia)");
    ++_revision;
    _cambio();
}

// A field that reports the text it already holds (fields echo their
// initial text on some platforms) changes nothing.
void TemplateEditorViewModel::setNombre(const QString &text)
{
    if (text == _nombre)
        return;
    _nombre = text;
    _cambio();
    notifyListeners();
}

core::Task<> TemplateEditorViewModel::guardar()
{
    if (!puedeGuardar())
        co_return;
    const std::optional<QString> falta = _faltaParaGuardar();
    if (falta) {
        _mensaje = falta;
        notifyListeners();
        co_return;
    }
    _mensaje.reset();
    notifyListeners();
    core::Task<> work = _enviar();
    const bool sent = co_await _ejecutar(std::move(work), _texts.noSeGuardo);
    if (!sent)
        co_return;
    _guardado();
    // What is stored is now what the fields show: a reload that failed
    // before no longer matters.
    if (_cargado) {
        _cargaFallida = false;
        _mensajeCarga.reset();
    }
    if (_callbacks.alGuardar) {
        const QString id = _idGuardado;
        _callbacks.alGuardar(id);
    } else {
        _navigation.backFrom(this, true);
    }
    notifyListeners();
}

core::Task<> TemplateEditorViewModel::eliminar()
{
    if (!puedeEliminar())
        co_return;
    const auto alive = aliveGuard();
    if (_dialogs) {
        core::DialogRequest request;
        request.title = _texts.tituloEliminar;
        request.description = QStringLiteral("Se elimina “") + titulo() + QStringLiteral("”. No se puede deshacer.");
        request.mainButtonTitle = QStringLiteral("Eliminar");
        request.secondaryButtonTitle = QStringLiteral("Cancelar");
        const std::optional<core::DialogResponse> answer = co_await askOnPage(*_dialogs, request);
        if (!alive || !answer || !answer->confirmed)
            co_return;
    }
    // A second press may have started while the question was open.
    if (!puedeEliminar())
        co_return;
    core::Task<> work = _borrar();
    const bool deleted = co_await _ejecutar(std::move(work), _texts.noSeElimino);
    if (!deleted)
        co_return;
    _guardado();
    if (_callbacks.alEliminar)
        _callbacks.alEliminar();
    else
        _navigation.backFrom(this, true);
}

core::Task<bool> TemplateEditorViewModel::_ejecutar(core::Task<> work, QString fallo)
{
    const auto alive = aliveGuard();
    std::exception_ptr failure;
    try {
        const QString key = contentKey();
        co_await runBusy(key, std::move(work), Rethrow::Yes);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return false;
    if (failure) {
        // The server's reason, when it gave one, tells the therapist what to
        // change; a retry of the same text would fail again. A change that
        // got no answer may have been made: it is never told as failed.
        if (_sinRespuesta && !_texts.sinRespuesta.isEmpty())
            _mensaje = _texts.sinRespuesta.arg(_causaSinRespuesta);
        else if (ApiService::isUnknownOutcome(failure))
            _mensaje = ApiService::messageFrom(failure);
        else
            _mensaje = ApiService::serverMessageFrom(failure).value_or(fallo);
        notifyListeners();
        co_return false;
    }
    co_return true;
}

void TemplateEditorViewModel::goBack()
{
    if (_alVolver) {
        _alVolver();
        return;
    }
    if (core::locator().isRegistered<CurrentRouteService>())
        core::spawn(core::locator().get<CurrentRouteService>().leavePage(this), "TemplateEditorViewModel.goBack");
    else
        _navigation.backFrom(this);
}

void TemplateEditorViewModel::refrescarCampos()
{
    ++_revision;
    notifyListeners();
}

#include "moc_template_editor_view_model.cpp"
