#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_editor_viewmodel.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "models/templates/plantillas_nota_resumen_dto.h"
#include "services/templates/plantillas_nota_api_service.h"

namespace {

// Drafts of every editor of the process share one counter, so a section keeps
// a distinct identity even when two editors exist side by side.
int gSiguienteSeccion = 1;

template<class T>
T *optionalService()
{
    return core::locator().isRegistered<T>() ? &core::locator().get<T>() : nullptr;
}

} // namespace

SeccionDraft SeccionDraft::nueva(QString nombre, QString descripcion, bool expandida)
{
    return SeccionDraft{gSiguienteSeccion++, std::move(nombre), std::move(descripcion), expandida};
}

PlantillaNotaEditorViewModel::PlantillaNotaEditorViewModel(std::optional<QString> plantillaId,
                                                           std::optional<int> estiloEstandar, Callbacks callbacks,
                                                           QObject *parent)
    : core::BaseViewModel(parent),
      _api(core::locator().get<PlantillasNotaApiService>()),
      _navigation(core::locator().get<core::NavigationService>()),
      _dialogs(optionalService<core::DialogService>()),
      _snackbar(optionalService<core::SnackbarService>()),
      _plantillaId(std::move(plantillaId)),
      _estiloEstandar(estiloEstandar),
      _callbacks(std::move(callbacks))
{
    _secciones.append(SeccionDraft::nueva());
}

QString PlantillaNotaEditorViewModel::titulo() const
{
    const QString nombre = _nombre.trimmed();
    if (!nombre.isEmpty())
        return nombre;
    return _plantillaId ? QStringLiteral("Sin nombre") : QStringLiteral("Nueva plantilla");
}

void PlantillaNotaEditorViewModel::load()
{
    core::spawn(cargar(), "PlantillaNotaEditorViewModel.load");
}

core::Task<> PlantillaNotaEditorViewModel::cargar()
{
    if (!_plantillaId && !_estiloEstandar)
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
        _mensaje = QStringLiteral("No se pudo cargar la plantilla.");
    }
    notifyListeners();
}

core::Task<> PlantillaNotaEditorViewModel::_fetch()
{
    const auto alive = aliveGuard();
    const models::PlantillasNotaResumenDto resumen = co_await _api.list();
    if (!alive)
        co_return;
    QList<SeccionDraft> secciones;
    if (!_plantillaId) {
        const models::PlantillaEstandarDto *found = nullptr;
        for (const models::PlantillaEstandarDto &estandar : resumen.estandar()) {
            if (estandar.estiloNota() == *_estiloEstandar) {
                found = &estandar;
                break;
            }
        }
        if (!found) {
            _cargaFallida = true;
            _mensaje = QStringLiteral("La plantilla no existe.");
            co_return;
        }
        _esEstandar = true;
        _nombre = found->nombre();
        _cuandoUsarla.clear();
        _predeterminada = found->predeterminada();
        for (const models::SeccionPlantillaDto &seccion : found->secciones())
            secciones.append(SeccionDraft::nueva(seccion.titulo(), seccion.descripcion(), false));
    } else {
        const models::PlantillaNotaDto *found = nullptr;
        for (const models::PlantillaNotaDto &propia : resumen.propias()) {
            if (propia.id() == *_plantillaId) {
                found = &propia;
                break;
            }
        }
        if (!found) {
            _cargaFallida = true;
            _mensaje = QStringLiteral("La plantilla no existe.");
            co_return;
        }
        _esEstandar = false;
        _nombre = found->nombre();
        _cuandoUsarla = found->cuandoUsarla().value_or(QString());
        _predeterminada = found->predeterminada();
        for (const models::SeccionPlantillaNotaDto &seccion : found->secciones())
            secciones.append(SeccionDraft::nueva(seccion.nombre(), seccion.descripcion(), false));
    }
    // A template stored without sections still gets one to write in.
    if (secciones.isEmpty())
        secciones.append(SeccionDraft::nueva());
    _secciones = secciones;
    _cargada = true;
    _cargaFallida = false;
    _mensaje.reset();
    ++_revision;
}

void PlantillaNotaEditorViewModel::_marcarCambio()
{
    if (_hayCambios)
        return;
    _hayCambios = true;
    if (_callbacks.alCambiarEdicion)
        _callbacks.alCambiarEdicion(true);
}

void PlantillaNotaEditorViewModel::_marcarGuardado()
{
    if (!_hayCambios)
        return;
    _hayCambios = false;
    if (_callbacks.alCambiarEdicion)
        _callbacks.alCambiarEdicion(false);
}

// A field that reports the text it already holds (fields echo their
// initial text on some platforms) changes nothing.
void PlantillaNotaEditorViewModel::setNombre(const QString &text)
{
    if (text == _nombre)
        return;
    _nombre = text;
    _marcarCambio();
    notifyListeners();
}

void PlantillaNotaEditorViewModel::setCuando(const QString &text)
{
    if (text == _cuandoUsarla)
        return;
    _cuandoUsarla = text;
    _marcarCambio();
    notifyListeners();
}

void PlantillaNotaEditorViewModel::setPredeterminada(bool value)
{
    _predeterminada = value;
    _marcarCambio();
    notifyListeners();
}

void PlantillaNotaEditorViewModel::agregar()
{
    if (_secciones.size() >= kMaxSecciones)
        return;
    _secciones.append(SeccionDraft::nueva());
    _marcarCambio();
    notifyListeners();
}

void PlantillaNotaEditorViewModel::eliminarSeccion(int index)
{
    if (_secciones.size() <= 1 || index < 0 || index >= _secciones.size())
        return;
    _secciones.removeAt(index);
    _marcarCambio();
    notifyListeners();
}

void PlantillaNotaEditorViewModel::mover(int index, int step)
{
    const int target = index + step;
    if (index < 0 || index >= _secciones.size() || target < 0 || target >= _secciones.size())
        return;
    _secciones.move(index, target);
    _marcarCambio();
    notifyListeners();
}

void PlantillaNotaEditorViewModel::reordenar(int from, int to)
{
    if (from == to || from < 0 || from >= _secciones.size())
        return;
    const SeccionDraft seccion = _secciones.takeAt(from);
    _secciones.insert(std::clamp(to, 0, int(_secciones.size())), seccion);
    _marcarCambio();
    notifyListeners();
}

void PlantillaNotaEditorViewModel::toggle(int index)
{
    if (index < 0 || index >= _secciones.size())
        return;
    _secciones[index].expandida = !_secciones[index].expandida;
    notifyListeners();
}

void PlantillaNotaEditorViewModel::setSeccionNombre(int index, const QString &text)
{
    if (index < 0 || index >= _secciones.size() || _secciones[index].nombre == text)
        return;
    _secciones[index].nombre = text;
    _marcarCambio();
}

void PlantillaNotaEditorViewModel::setSeccionDescripcion(int index, const QString &text)
{
    if (index < 0 || index >= _secciones.size() || _secciones[index].descripcion == text)
        return;
    _secciones[index].descripcion = text;
    _marcarCambio();
}

void PlantillaNotaEditorViewModel::duplicar()
{
    _esEstandar = false;
    _nombre = _nombre + QStringLiteral(" (copia)");
    _predeterminada = false;
    ++_revision;
    _marcarCambio();
    notifyListeners();
}

core::Task<> PlantillaNotaEditorViewModel::guardar()
{
    if (!puedeGuardar())
        co_return;
    if (_nombre.trimmed().isEmpty()) {
        _mensaje = QStringLiteral("Poné un nombre a la plantilla.");
        notifyListeners();
        co_return;
    }
    for (const SeccionDraft &seccion : std::as_const(_secciones)) {
        if (seccion.nombre.trimmed().isEmpty() || seccion.descripcion.trimmed().isEmpty()) {
            _mensaje = QStringLiteral("Cada sección necesita nombre y qué incluir.");
            notifyListeners();
            co_return;
        }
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
        _mensaje = QStringLiteral("No se pudo guardar la plantilla.");
        notifyListeners();
        co_return;
    }
    _marcarGuardado();
    if (_callbacks.alGuardar) {
        const QString id = _idGuardado;
        _callbacks.alGuardar(id);
    } else {
        _navigation.back(true);
    }
    notifyListeners();
}

core::Task<> PlantillaNotaEditorViewModel::_enviar()
{
    const auto alive = aliveGuard();
    QList<models::SeccionPlantillaNotaDto> secciones;
    for (const SeccionDraft &seccion : std::as_const(_secciones))
        secciones.append(models::SeccionPlantillaNotaDto(
            {.nombre = seccion.nombre.trimmed(), .descripcion = seccion.descripcion.trimmed()}));
    const QString nombre = _nombre.trimmed();
    const QString cuando = _cuandoUsarla.trimmed();
    const std::optional<QString> cuandoUsarla = cuando.isEmpty() ? std::nullopt : std::optional<QString>(cuando);
    const bool predeterminada = _predeterminada;
    models::PlantillaNotaDto guardada;
    if (!_plantillaId || _esEstandar) {
        guardada = co_await _api.create(nombre, cuandoUsarla, predeterminada, secciones);
    } else {
        const QString id = *_plantillaId;
        guardada = co_await _api.update(id, nombre, cuandoUsarla, predeterminada, secciones);
    }
    if (!alive)
        co_return;
    _idGuardado = guardada.id();
}

core::Task<> PlantillaNotaEditorViewModel::eliminar()
{
    if (!puedeEliminar())
        co_return;
    const auto alive = aliveGuard();
    if (_dialogs) {
        core::DialogRequest request;
        request.title = QStringLiteral("Eliminar plantilla");
        request.description = QStringLiteral("Se elimina “") + titulo() + QStringLiteral("”. No se puede deshacer.");
        request.mainButtonTitle = QStringLiteral("Eliminar");
        request.secondaryButtonTitle = QStringLiteral("Cancelar");
        const std::optional<core::DialogResponse> answer = co_await _dialogs->showDialog(request);
        if (!alive || !answer || !answer->confirmed)
            co_return;
    }
    // A second press may have started while the question was open.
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
        _mensaje = QStringLiteral("No se pudo eliminar la plantilla.");
        notifyListeners();
        co_return;
    }
    _marcarGuardado();
    if (_callbacks.alEliminar)
        _callbacks.alEliminar();
    else
        _navigation.back(true);
}

core::Task<> PlantillaNotaEditorViewModel::_borrar()
{
    const QString id = *_plantillaId;
    co_await _api.del(id);
}

core::Task<> PlantillaNotaEditorViewModel::usarPredeterminada()
{
    if (!_estiloEstandar || _plantillaId)
        co_return;
    const auto alive = aliveGuard();
    const std::optional<int> estilo = _estiloEstandar;
    bool failed = false;
    try {
        co_await _api.setPredeterminada(estilo);
    } catch (...) {
        failed = true;
    }
    if (!alive)
        co_return;
    if (failed) {
        _mensaje = QStringLiteral("No se pudo marcar como predeterminada.");
        notifyListeners();
        co_return;
    }
    _predeterminada = true;
    if (_mensaje == QStringLiteral("No se pudo marcar como predeterminada."))
        _mensaje.reset();
    if (_snackbar)
        _snackbar->showSnackbar(QStringLiteral("Quedó como predeterminada"));
    if (_callbacks.alCambiarPredeterminada)
        _callbacks.alCambiarPredeterminada();
    notifyListeners();
}

QList<models::SeccionPlantillaDto> PlantillaNotaEditorViewModel::vistaPrevia() const
{
    QList<models::SeccionPlantillaDto> preview;
    for (int i = 0; i < _secciones.size(); ++i) {
        const QString n = QString::number(i + 1);
        const QString titulo = _secciones[i].nombre.trimmed();
        preview.append(models::SeccionPlantillaDto({.codigo = n,
                                                    .titulo = titulo.isEmpty() ? QStringLiteral("Sección ") + n : titulo,
                                                    .descripcion = _secciones[i].descripcion.trimmed()}));
    }
    return preview;
}

QString PlantillaNotaEditorViewModel::tituloVistaPrevia() const
{
    const QString nombre = _nombre.trimmed();
    return nombre.isEmpty() ? QStringLiteral("Vista previa") : nombre;
}

void PlantillaNotaEditorViewModel::goBack()
{
    _navigation.back();
}

#include "moc_plantilla_nota_editor_viewmodel.cpp"
