/*
 * Holds the draft of one note template and carries out its loading, editing, saving and deletion
 * on top of a shared template-editor base. A load reads the complete list of templates, picks one
 * by id or by standard style, and replaces the section drafts in one step. Edits change the draft
 * and report themselves to the base; saving sends trimmed copies taken before the first wait. Code
 * that resumes after a server call checks that the view model still exists before it touches any
 * member. A creation whose answer was lost is searched for in the list before it is sent again, so
 * that a repeated save does not store the template twice.
 */
#include "ui/views/templates/plantilla_nota_editor/plantilla_nota_editor_viewmodel.h"

#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "models/templates/plantillas_nota_resumen_dto.h"
#include "services/templates/plantillas_nota_api_service.h"
#include "services/session/api_service.h"

namespace {

// Drafts of every editor of the process share one counter, so a section keeps
// a distinct identity even when two editors exist side by side.
int gSiguienteSeccion = 1;

} // namespace

// Takes the next number as the section's id. Ids are not reused, so loading a three-section
// template twice gives, for example, 1 to 3 and then 4 to 6, and views that keep widgets by id
// treat the reloaded sections as new.
SeccionDraft SeccionDraft::nueva(QString nombre, QString descripcion, bool expandida)
{
    return SeccionDraft{gSiguienteSeccion++, std::move(nombre), std::move(descripcion), expandida};
}

// Gives the base its texts and callbacks and keeps only what is particular to note templates. The
// members of `callbacks` are moved out one by one, so the last of them is still intact when the
// initialiser list reaches it. The snackbar is optional: without a registered service the pointer
// is null, and it is checked before use.
PlantillaNotaEditorViewModel::PlantillaNotaEditorViewModel(std::optional<QString> plantillaId,
                                                           std::optional<int> estiloEstandar, Callbacks callbacks,
                                                           QObject *parent)
    : TemplateEditorViewModel(std::move(plantillaId), estiloEstandar,
                              Texts{.tituloNuevo = QStringLiteral("Nueva plantilla"),
                                    .noSeCargo = QStringLiteral("No se pudo cargar la plantilla."),
                                    .noSeRecargo = QStringLiteral("No se pudo actualizar la plantilla."),
                                    .descartarAlRecargar = QStringLiteral("Tenés cambios sin guardar en esta plantilla. Si la "
                                                                          "volvés a cargar, se pierden."),
                                    .noExiste = QStringLiteral("La plantilla no existe."),
                                    .noSeGuardo = QStringLiteral("No se pudo guardar la plantilla."),
                                    .tituloEliminar = QStringLiteral("Eliminar plantilla"),
                                    .noSeElimino = QStringLiteral("No se pudo eliminar la plantilla."),
                                    .sinRespuesta = QStringLiteral("No sabemos si se guardó la plantilla: %1. Todavía no "
                                                                   "aparece en tus plantillas; si tocás «Guardar», la "
                                                                   "buscamos otra vez antes de guardarla.")},
                              EditorCallbacks{.alGuardar = std::move(callbacks.alGuardar),
                                              .alEliminar = std::move(callbacks.alEliminar),
                                              .alCambiarEdicion = std::move(callbacks.alCambiarEdicion)},
                              parent),
      _api(core::locator().get<PlantillasNotaApiService>()),
      _snackbar(core::locator().isRegistered<core::SnackbarService>() ? &core::locator().get<core::SnackbarService>()
                                                                       : nullptr),
      _alCambiarPredeterminada(std::move(callbacks.alCambiarPredeterminada))
{
    // Starts with one blank section, so a new template has something to write in and the list is
    // not empty before a load.
    _secciones.append(SeccionDraft::nueva());
}

// Reads the draft from the server. An exception from list() passes to the caller with the draft
// untouched, and so does a template that is not found, because the fields are only assigned after
// the search has succeeded.
core::Task<> PlantillaNotaEditorViewModel::_fetch()
{
    const auto alive = aliveGuard();
    const models::PlantillasNotaResumenDto resumen = co_await _api.list();
    if (!alive)
        co_return;
    // Collected apart from _secciones, so that the current drafts stay whole until the new ones
    // are complete.
    QList<SeccionDraft> secciones;
    if (!_itemId) {
        const models::PlantillaEstandarDto *found = nullptr;
        for (const models::PlantillaEstandarDto &estandar : resumen.estandar()) {
            // Without an item id the style number must be set, since it is dereferenced here
            // without a check.
            if (estandar.estiloNota() == *_estandar) {
                found = &estandar;
                break;
            }
        }
        if (!found) {
            _noEncontrado();
            co_return;
        }
        _esEstandar = true;
        _nombre = found->nombre();
        // Standard templates bring no text for when to use them, so a text left from before is
        // cleared.
        _cuandoUsarla.clear();
        _predeterminada = found->predeterminada();
        // Loaded sections start folded.
        for (const models::SeccionPlantillaDto &seccion : found->secciones())
            secciones.append(SeccionDraft::nueva(seccion.titulo(), seccion.descripcion(), false));
    } else {
        const models::PlantillaNotaDto *found = nullptr;
        for (const models::PlantillaNotaDto &propia : resumen.propias()) {
            if (propia.id() == *_itemId) {
                found = &propia;
                break;
            }
        }
        if (!found) {
            _noEncontrado();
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
    _cargaLista();
}

void PlantillaNotaEditorViewModel::setCuando(const QString &text)
{
    // A field that reports the text it already has must not count as an edit.
    if (text == _cuandoUsarla)
        return;
    _cuandoUsarla = text;
    _cambio();
    notifyListeners();
}

void PlantillaNotaEditorViewModel::setPredeterminada(bool value)
{
    _predeterminada = value;
    _cambio();
    notifyListeners();
}

void PlantillaNotaEditorViewModel::agregar()
{
    if (_secciones.size() >= kMaxSecciones)
        return;
    _secciones.append(SeccionDraft::nueva());
    _cambio();
    notifyListeners();
}

void PlantillaNotaEditorViewModel::eliminarSeccion(int index)
{
    if (_secciones.size() <= 1 || index < 0 || index >= _secciones.size())
        return;
    _secciones.removeAt(index);
    _cambio();
    notifyListeners();
}

// Swaps places with a neighbour when step is -1 or +1. A target outside the list is ignored: index
// 0 with step -1 gives -1 and nothing is marked as changed.
void PlantillaNotaEditorViewModel::mover(int index, int step)
{
    const int target = index + step;
    if (index < 0 || index >= _secciones.size() || target < 0 || target >= _secciones.size())
        return;
    _secciones.move(index, target);
    _cambio();
    notifyListeners();
}

// Here `to` is the index after the section has been taken out. With A, B, C, D, moving 0 to 2
// gives B, C, A, D. A target beyond the end is clamped: moving 0 to 9 leaves three sections after
// the removal, so A is inserted at 3, the end.
void PlantillaNotaEditorViewModel::reordenar(int from, int to)
{
    if (from == to || from < 0 || from >= _secciones.size())
        return;
    const SeccionDraft seccion = _secciones.takeAt(from);
    _secciones.insert(std::clamp(to, 0, int(_secciones.size())), seccion);
    _cambio();
    notifyListeners();
}

void PlantillaNotaEditorViewModel::toggle(int index)
{
    if (index < 0 || index >= _secciones.size())
        return;
    // Opening or closing a section is not an edit, so _cambio() is not called and the draft does
    // not become unsaved because of it.
    _secciones[index].expandida = !_secciones[index].expandida;
    notifyListeners();
}

void PlantillaNotaEditorViewModel::setSeccionNombre(int index, const QString &text)
{
    if (index < 0 || index >= _secciones.size() || _secciones[index].nombre == text)
        return;
    _secciones[index].nombre = text;
    _cambio();
}

void PlantillaNotaEditorViewModel::setSeccionDescripcion(int index, const QString &text)
{
    if (index < 0 || index >= _secciones.size() || _secciones[index].descripcion == text)
        return;
    _secciones[index].descripcion = text;
    _cambio();
}

void PlantillaNotaEditorViewModel::duplicar()
{
    // The copy must not claim the default that its source may hold.
    _predeterminada = false;
    _comoCopia();
    notifyListeners();
}

// Returns the first reason why the draft cannot be saved, or nullopt when it can. Texts of only
// spaces count as missing, in line with the trimming done before sending.
std::optional<QString> PlantillaNotaEditorViewModel::_faltaParaGuardar() const
{
    if (_nombre.trimmed().isEmpty())
        return QStringLiteral("Poné un nombre a la plantilla.");
    for (const SeccionDraft &seccion : _secciones) {
        if (seccion.nombre.trimmed().isEmpty() || seccion.descripcion.trimmed().isEmpty())
            return QStringLiteral("Cada sección necesita nombre y qué incluir.");
    }
    return std::nullopt;
}

// Creates the template when it has no id or comes from a standard one, and updates it otherwise.
// On success _idGuardado holds the stored id; failures reach the caller as exceptions.
core::Task<> PlantillaNotaEditorViewModel::_enviar()
{
    const auto alive = aliveGuard();
    QList<models::SeccionPlantillaNotaDto> secciones;
    // Everything to be sent is copied before the first wait, so typing during the request cannot
    // change half of what goes out.
    for (const SeccionDraft &seccion : std::as_const(_secciones))
        secciones.append(models::SeccionPlantillaNotaDto(
            {.nombre = seccion.nombre.trimmed(), .descripcion = seccion.descripcion.trimmed()}));
    const QString nombre = _nombre.trimmed();
    const QString cuando = _cuandoUsarla.trimmed();
    const std::optional<QString> cuandoUsarla = cuando.isEmpty() ? std::nullopt : std::optional<QString>(cuando);
    const bool predeterminada = _predeterminada;
    models::PlantillaNotaDto guardada;
    if (!_itemId || _esEstandar) {
        // A new one whose save got no answer may be stored already: it is
        // looked for first, and only one the server does not have is sent.
        std::optional<QString> encontrada;
        if (_sinRespuesta) {
            // If this search fails, the exception leaves the method with _sinRespuesta still set
            // and nothing sent, so the next attempt searches again.
            encontrada = co_await _buscarCreada(nombre, secciones);
            if (!alive)
                co_return;
            _sinRespuesta = false;
        }
        // C++ does not allow co_await inside a catch block. The exception is therefore kept here
        // and dealt with after it, where the search can be awaited.
        std::exception_ptr fallo;
        try {
            if (!encontrada)
                guardada = co_await _api.create(nombre, cuandoUsarla, predeterminada, secciones);
        } catch (...) {
            fallo = std::current_exception();
        }
        if (!alive)
            co_return;
        // An unknown outcome means the request may have been carried out although no answer came.
        // The list is read once right away: if the template is there, the save counts as done and
        // the error is dropped; if not, the flag makes the next save search first.
        if (fallo && ApiService::isUnknownOutcome(fallo)) {
            _sinRespuesta = true;
            _causaSinRespuesta = ApiService::unknownOutcomeCause(fallo);
            try {
                encontrada = co_await _buscarCreada(nombre, secciones);
            } catch (...) {
                // The list could not be read either: still not known.
            }
            if (!alive)
                co_return;
            if (encontrada) {
                _sinRespuesta = false;
                fallo = nullptr;
            }
        }
        if (fallo)
            std::rethrow_exception(fallo);
        if (encontrada) {
            _idGuardado = *encontrada;
            co_return;
        }
    } else {
        const QString id = *_itemId;
        guardada = co_await _api.update(id, nombre, cuandoUsarla, predeterminada, secciones);
    }
    if (!alive)
        co_return;
    _idGuardado = guardada.id();
}

// Looks for an own template with the same name, number of sections and section names in the same
// order; descriptions are not compared. The arguments must already be trimmed, as only the stored
// side is trimmed here. Sections A, B match A, B but not B, A. With several matches the last one
// in the list is returned.
core::Task<std::optional<QString>> PlantillaNotaEditorViewModel::_buscarCreada(
    QString nombre, QList<models::SeccionPlantillaNotaDto> secciones)
{
    const models::PlantillasNotaResumenDto resumen = co_await _api.list();
    std::optional<QString> encontrada;
    for (const models::PlantillaNotaDto &propia : resumen.propias()) {
        if (propia.nombre().trimmed() != nombre || propia.secciones().size() != secciones.size())
            continue;
        bool iguales = true;
        // The sizes were compared above, so the index is valid in both lists.
        for (qsizetype i = 0; i < secciones.size(); ++i)
            iguales = iguales && propia.secciones().at(i).nombre().trimmed() == secciones.at(i).nombre();
        if (iguales)
            encontrada = propia.id();
    }
    co_return encontrada;
}

core::Task<> PlantillaNotaEditorViewModel::_borrar()
{
    // An item id must be present; a template that was not stored has nothing to delete.
    const QString id = *_itemId;
    co_await _api.del(id);
}

// Marks a standard template as the default directly on the server; for an own template it does
// nothing. The local flag changes only after the server has accepted, so a failure leaves the
// previous state on screen with a message.
core::Task<> PlantillaNotaEditorViewModel::usarPredeterminada()
{
    if (!_estandar || _itemId)
        co_return;
    const auto alive = aliveGuard();
    const std::optional<int> estilo = _estandar;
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
    // Only this method's own earlier failure is cleared; a message about something else stays.
    if (_mensaje == QStringLiteral("No se pudo marcar como predeterminada."))
        _mensaje.reset();
    if (_snackbar)
        tellOnPage(*_snackbar, QStringLiteral("Quedó como predeterminada"));
    if (_alCambiarPredeterminada)
        _alCambiarPredeterminada();
    notifyListeners();
}

// Turns the draft into the form used for standard templates, numbered from 1. Blank names become
// "Sección 1", "Sección 2" and so on, so an unfinished draft can be previewed too.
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

#include "moc_plantilla_nota_editor_viewmodel.cpp"
