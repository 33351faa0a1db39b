/*
 * Keeps one intake form as editable drafts and carries out its edits, loading, saving, deletion
 * and preview. An edit checks its index, changes a draft, marks the form through _cambio and,
 * where listeners must follow, notifies them. load, guardar and eliminarFormulario run their
 * private coroutines through runBusy under one shared key, and puedeGuardar refuses a save or
 * delete while that key is busy. Those coroutines take an alive guard before their first wait and
 * test it afterwards, before touching members again. A finished save or delete clears the edit
 * mark first, then tells the embedding list or goes back.
 */
#include "ui/views/intake_forms/formulario_admision_editor/formulario_admision_editor_view_model.h"

#include "core/dialog_service.h"
#include "core/http_failure.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "services/intake_forms/formularios_admision_service.h"
#include "services/session/api_service.h"
#include "services/shell/current_route_service.h"
#include "ui/views/intake_forms/descartar_cambios_formulario.h"

#include <QPointer>
#include <QVariant>

using models::TipoPregunta;

namespace {

// Text that is no whole int gives none, so clearing a bound's field clears the bound: " 7 " gives
// 7, while "", "abc" and a number too big for int give none.
std::optional<int> enteroDe(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Gives the leave guard a task of the same type as _puedeSalir. The guard's lambda thus only
// returns a task and is no coroutine itself, so its captures need not outlive the call.
core::Task<bool> allowLeaving()
{
    co_return true;
}

} // namespace

// The service is held by reference in both constructors, so it must outlive the view model.
FormularioAdmisionEditorViewModel::FormularioAdmisionEditorViewModel(std::optional<QString> formularioId,
                                                                     Callbacks callbacks, QObject *parent)
    : FormularioAdmisionEditorViewModel(std::move(formularioId), std::move(callbacks),
                                        core::locator().get<FormulariosAdmisionService>(), parent)
{
}

FormularioAdmisionEditorViewModel::FormularioAdmisionEditorViewModel(std::optional<QString> formularioId,
                                                                     Callbacks callbacks,
                                                                     FormulariosAdmisionService &service,
                                                                     QObject *parent)
    : core::BaseViewModel(parent), _service(service), _formularioId(std::move(formularioId)),
      _callbacks(std::move(callbacks))
{
    // There is at least one question from here on: eliminar refuses to remove the last one, and
    // _load puts a blank one in when the stored form has none.
    _preguntas.append(PreguntaDraft());
    // As a page of its own, every way out asks before typed questions are
    // lost; embedded, the form list around it asks.
    if (!_callbacks.onCambioEdicion && core::locator().isRegistered<CurrentRouteService>()) {
        // The guard can be called when the view model is already gone; the pointer is null then
        // and leaving is allowed.
        QPointer<FormularioAdmisionEditorViewModel> self(this);
        core::locator().get<CurrentRouteService>().addLeaveGuard(this, [self]() -> core::Task<bool> {
            return self ? self->_puedeSalir() : allowLeaving();
        });
    }
}

// ---- Derived values -------------------------------------------------------------------------

QString FormularioAdmisionEditorViewModel::conteo() const
{
    const int n = int(_preguntas.size());
    return n == 1 ? QStringLiteral("1 pregunta") : QStringLiteral("%1 preguntas").arg(n);
}

// Five questions with two required give "5 preguntas · 2 obligatorias"; with none required only
// the count is left.
QString FormularioAdmisionEditorViewModel::resumenPreguntas() const
{
    int obligatorias = 0;
    for (const PreguntaDraft &p : _preguntas)
        obligatorias += p.obligatoria ? 1 : 0;
    if (obligatorias == 0)
        return conteo();
    if (obligatorias == 1)
        return conteo() + QStringLiteral(" · 1 obligatoria");
    return conteo() + QStringLiteral(" · %1 obligatorias").arg(obligatorias);
}

QString FormularioAdmisionEditorViewModel::tituloVisible() const
{
    // A title of blanks counts as no title. The fallback then tells an existing form from a new
    // one by its id.
    const QString titulo = _titulo.trimmed();
    if (!titulo.isEmpty())
        return titulo;
    return _formularioId ? QStringLiteral("Sin título") : QStringLiteral("Nuevo formulario");
}

// A required checkbox question with three options gives "Casillas · 3 opciones · obligatoria".
// Options without text are counted too.
QString FormularioAdmisionEditorViewModel::metaDe(const PreguntaDraft &pregunta) const
{
    QStringList partes;
    partes.append(pregunta.tipo == TipoPregunta::casillas ? QStringLiteral("Casillas")
                                                          : models::tipoPreguntaLabel(pregunta.tipo));
    if (esTipoConOpciones(pregunta.tipo)) {
        const int n = int(pregunta.opciones.size());
        partes.append(n == 1 ? QStringLiteral("1 opción") : QStringLiteral("%1 opciones").arg(n));
    }
    if (pregunta.obligatoria)
        partes.append(QStringLiteral("obligatoria"));
    return partes.join(QStringLiteral(" · "));
}

// Questions without text are left out, so the preview can show fewer than the editor does. The
// drafts themselves stay as they are.
QList<models::PreguntaAdmision> FormularioAdmisionEditorViewModel::vistaPrevia() const
{
    QList<models::PreguntaAdmision> preguntas;
    for (const PreguntaDraft &p : _preguntas)
        if (!p.pregunta.trimmed().isEmpty())
            preguntas.append(p.toModel());
    return preguntas;
}

// ---- Questions ------------------------------------------------------------------------------

void FormularioAdmisionEditorViewModel::agregarPregunta()
{
    _preguntas.append(PreguntaDraft());
    // The new question sits at the end and becomes the open one, which closes the one open before.
    _expandida = int(_preguntas.size()) - 1;
    _cambio();
    notifyListeners();
}

void FormularioAdmisionEditorViewModel::duplicar(int i)
{
    if (!valida(i))
        return;
    // The copy goes right after its source and is opened: duplicating index 1 puts the copy at 2
    // and moves the old 2 to 3.
    _preguntas.insert(i + 1, _preguntas[i].copia());
    _expandida = i + 1;
    _cambio();
    notifyListeners();
}

void FormularioAdmisionEditorViewModel::eliminar(int i)
{
    if (_preguntas.size() < 2 || !valida(i))
        return;
    _preguntas.removeAt(i);
    // Every later index shifts down by one, so a kept index could open another question. Closing
    // all avoids that.
    _expandida = -1;
    _cambio();
    notifyListeners();
}

// Moves a question by a relative step and opens it. Both ends are checked first, so a step past
// either end does nothing. With A, B, C, mover(0, 2) takes A out and inserts it at 2, giving B, C,
// A.
void FormularioAdmisionEditorViewModel::mover(int i, int paso)
{
    const int destino = i + paso;
    if (!valida(i) || !valida(destino))
        return;
    PreguntaDraft pregunta = _preguntas.takeAt(i);
    _preguntas.insert(destino, std::move(pregunta));
    _expandida = destino;
    _cambio();
    notifyListeners();
}

// Moves a question to an absolute place, where `hasta` counts in the list after the question was
// taken out: with A, B, C, D, reordenar(0, 2) gives B, C, A, D. Unlike mover, it keeps open the
// question that was open before, wherever it ends up.
void FormularioAdmisionEditorViewModel::reordenar(int desde, int hasta)
{
    if (desde == hasta || desde < 0 || desde >= _preguntas.size())
        return;
    const bool habiaAbierta = valida(_expandida);
    // The open question is remembered by its key, since its index may change below. The 0 is not
    // looked at when none was open.
    const int claveAbierta = habiaAbierta ? _preguntas[_expandida].clave : 0;
    PreguntaDraft pregunta = _preguntas.takeAt(desde);
    // The list is one shorter here, so the upper limit means "at the end". A target that is too
    // large or negative is pulled to the nearest end instead of being refused.
    const int destino = std::clamp(hasta, 0, int(_preguntas.size()));
    _preguntas.insert(destino, std::move(pregunta));
    _expandida = -1;
    if (habiaAbierta)
        for (int k = 0; k < _preguntas.size(); ++k)
            if (_preguntas[k].clave == claveAbierta)
                _expandida = k;
    _cambio();
    notifyListeners();
}

// One question at most is open, and -1 means none. Opening or closing is no edit, so _cambio is
// not called.
void FormularioAdmisionEditorViewModel::toggle(int i)
{
    _expandida = _expandida == i ? -1 : i;
    notifyListeners();
}

void FormularioAdmisionEditorViewModel::toggleObligatoria(int i, bool value)
{
    if (!valida(i))
        return;
    _preguntas[i].obligatoria = value;
    _cambio();
    notifyListeners();
}

// Options and bounds from an earlier type stay in the draft, so switching type and back brings
// them again. Defaults fill only what is missing.
void FormularioAdmisionEditorViewModel::setTipo(int i, TipoPregunta tipo)
{
    if (!valida(i))
        return;
    PreguntaDraft &p = _preguntas[i];
    p.tipo = tipo;
    // A choice question starts with two options, but a list that already holds some is left alone.
    if (esTipoConOpciones(tipo) && p.opciones.isEmpty()) {
        p.opciones.append(OpcionDraft(QStringLiteral("Opción 1")));
        p.opciones.append(OpcionDraft(QStringLiteral("Opción 2")));
    }
    // Each bound is filled on its own: no bounds gives 1 to 5, and a minimum of 3 without a
    // maximum gives 3 to 5.
    if (tipo == TipoPregunta::escala) {
        if (!p.minimo)
            p.minimo = 1;
        if (!p.maximo)
            p.maximo = 5;
    }
    _cambio();
    notifyListeners();
}

void FormularioAdmisionEditorViewModel::setPregunta(int i, const QString &text)
{
    if (!valida(i))
        return;
    if (_preguntas[i].pregunta == text)
        return; // a field taking its text is no edit
    _preguntas[i].pregunta = text;
    _cambio();
    notifyListeners();
}

// Marks the edit without notifying, so listeners read the new text at their next notification.
// setOpcion, the two scale label setters and setDescripcion work the same way.
void FormularioAdmisionEditorViewModel::setPreguntaDescripcion(int i, const QString &text)
{
    if (!valida(i))
        return;
    if (_preguntas[i].descripcion == text)
        return;
    _preguntas[i].descripcion = text;
    _cambio();
}

void FormularioAdmisionEditorViewModel::agregarOpcion(int i)
{
    if (!valida(i))
        return;
    auto &opciones = _preguntas[i].opciones;
    // The number is taken before the append: with two options in the list the new one is "Opción
    // 3".
    opciones.append(OpcionDraft(QStringLiteral("Opción %1").arg(opciones.size() + 1)));
    _cambio();
    notifyListeners();
}

// Even the last option can be removed here; validar then stops the save until one with text is
// added.
void FormularioAdmisionEditorViewModel::quitarOpcion(int i, int j)
{
    if (!valida(i) || j < 0 || j >= _preguntas[i].opciones.size())
        return;
    _preguntas[i].opciones.removeAt(j);
    _cambio();
    notifyListeners();
}

void FormularioAdmisionEditorViewModel::setOpcion(int i, int j, const QString &text)
{
    if (!valida(i) || j < 0 || j >= _preguntas[i].opciones.size())
        return;
    if (_preguntas[i].opciones[j].texto == text)
        return;
    _preguntas[i].opciones[j].texto = text;
    _cambio();
}

// Compares the parsed numbers, not the texts, so "5" turned into " 5" is no edit. A minimum above
// the maximum is accepted while typing, as is one in setMaximo; validar checks the range before a
// save.
void FormularioAdmisionEditorViewModel::setMinimo(int i, const QString &text)
{
    if (!valida(i))
        return;
    if (_preguntas[i].minimo == enteroDe(text))
        return;
    _preguntas[i].minimo = enteroDe(text);
    _cambio();
    notifyListeners();
}

void FormularioAdmisionEditorViewModel::setMaximo(int i, const QString &text)
{
    if (!valida(i))
        return;
    if (_preguntas[i].maximo == enteroDe(text))
        return;
    _preguntas[i].maximo = enteroDe(text);
    _cambio();
    notifyListeners();
}

void FormularioAdmisionEditorViewModel::setEtiquetaMinimo(int i, const QString &text)
{
    if (!valida(i))
        return;
    if (_preguntas[i].etiquetaMinimo == text)
        return;
    _preguntas[i].etiquetaMinimo = text;
    _cambio();
}

void FormularioAdmisionEditorViewModel::setEtiquetaMaximo(int i, const QString &text)
{
    if (!valida(i))
        return;
    if (_preguntas[i].etiquetaMaximo == text)
        return;
    _preguntas[i].etiquetaMaximo = text;
    _cambio();
}

// ---- The form -------------------------------------------------------------------------------

void FormularioAdmisionEditorViewModel::setTitulo(const QString &text)
{
    if (_titulo == text)
        return;
    _titulo = text;
    _cambio();
    notifyListeners();
}

void FormularioAdmisionEditorViewModel::setDescripcion(const QString &text)
{
    if (_descripcion == text)
        return;
    _descripcion = text;
    _cambio();
}

void FormularioAdmisionEditorViewModel::setEnLink(bool value)
{
    _enLink = value;
    _cambio();
    notifyListeners();
}

void FormularioAdmisionEditorViewModel::setEsInfantojuvenil(bool value)
{
    _esInfantojuvenil = value;
    _cambio();
    notifyListeners();
}

// A new form has nothing to load and keeps the blank question from the constructor.
core::Task<> FormularioAdmisionEditorViewModel::load()
{
    if (!_formularioId)
        co_return;
    const QString key = contentKey();
    core::Task<> work = _load();
    co_await runBusy(key, std::move(work));
}

// Reads the whole form into locals first and replaces the drafts only after success, so a failed
// load leaves what is on screen untouched.
core::Task<> FormularioAdmisionEditorViewModel::_load()
{
    const core::AliveToken::Guard alive = aliveGuard();
    const QString id = *_formularioId;
    std::optional<models::FormularioAdmision> formulario;
    std::optional<QString> fallo;
    try {
        formulario = co_await _service.get(id);
        // An answer without a form is treated as a failure like the exceptions below.
        if (!formulario)
            fallo = QStringLiteral("El formulario no existe.");
    } catch (const core::HttpFailure &failure) {
        fallo = ApiService::messageFrom(failure);
    } catch (...) {
        fallo = QStringLiteral("No se pudo cargar el formulario.");
    }
    // The view model may have been destroyed during the wait; no member may be used before this
    // test.
    if (!alive)
        co_return;
    if (fallo) {
        _error = fallo;
        // Only a form that was never loaded counts as failed. When a later load fails, the content
        // already there stays and can still be saved.
        _cargaFallida = !_cargado;
        notifyListeners();
        co_return;
    }
    // The fields are set directly rather than through the setters, so loading does not count as an
    // edit.
    _titulo = formulario->nombre();
    _descripcion = formulario->descripcion();
    _enLink = formulario->enLink();
    _esInfantojuvenil = formulario->esInfantojuvenil();
    _preguntas.clear();
    for (const models::PreguntaAdmision &p : formulario->preguntas())
        _preguntas.append(PreguntaDraft::from(p));
    if (_preguntas.isEmpty())
        _preguntas.append(PreguntaDraft());
    // With three or more questions the third is opened, otherwise the first: five questions give
    // index 2, two give 0.
    _expandida = _preguntas.size() > 2 ? 2 : 0;
    if (_cargaFallida)
        _error.reset(); // the message was the failed load's
    _cargaFallida = false;
    _cargado = true;
    // Counts successful loads only; cargandoPrimeraVez shows the placeholder while this is still
    // 0.
    ++_cargas;
    notifyListeners();
}

// Returns the first problem found, in the order title, question texts, options, ranges. A missing
// text in question 4 is therefore reported before missing options in question 1. `indice` must not
// be null; it gets the zero-based index while the message counts from 1, and stays -1 for the
// title.
std::optional<QString> FormularioAdmisionEditorViewModel::validar(int *indice) const
{
    *indice = -1;
    if (_titulo.trimmed().isEmpty())
        return QStringLiteral("Ponle un título al formulario.");
    for (int i = 0; i < _preguntas.size(); ++i) {
        if (_preguntas[i].pregunta.trimmed().isEmpty()) {
            *indice = i;
            return QStringLiteral("La pregunta %1 no tiene texto.").arg(i + 1);
        }
    }
    for (int i = 0; i < _preguntas.size(); ++i) {
        const PreguntaDraft &p = _preguntas[i];
        if (!esTipoConOpciones(p.tipo))
            continue;
        // One option with text is enough; blank ones beside it do not stop the save.
        const bool algunaOpcion = std::any_of(p.opciones.begin(), p.opciones.end(),
                                              [](const OpcionDraft &o) { return !o.texto.trimmed().isEmpty(); });
        if (!algunaOpcion) {
            *indice = i;
            return QStringLiteral("La pregunta %1 necesita al menos una opción.").arg(i + 1);
        }
    }
    for (int i = 0; i < _preguntas.size(); ++i) {
        const PreguntaDraft &p = _preguntas[i];
        if (p.tipo != TipoPregunta::numero && p.tipo != TipoPregunta::escala)
            continue;
        // For a number question the range matters only when both bounds are set, and equal bounds
        // are refused.
        bool invalido = p.minimo && p.maximo && *p.minimo >= *p.maximo;
        if (p.tipo == TipoPregunta::escala) {
            // A scale must lie within 0 to 10, and a missing bound takes that limit. A minimum of
            // 3 alone means 3 to 10 and passes; 0 to 12 fails, and so does a maximum of 0 alone,
            // since 0 is not below 0.
            const int minimo = p.minimo.value_or(0);
            const int maximo = p.maximo.value_or(10);
            invalido = invalido || minimo < 0 || maximo > 10 || minimo >= maximo;
        }
        if (invalido) {
            *indice = i;
            return QStringLiteral("La pregunta %1 tiene un rango inválido (mínimo < máximo).").arg(i + 1);
        }
    }
    return std::nullopt;
}

core::Task<> FormularioAdmisionEditorViewModel::guardar()
{
    if (!puedeGuardar())
        co_return;
    int indice = -1;
    const std::optional<QString> mensaje = validar(&indice);
    if (mensaje) {
        _error = mensaje;
        // Opens the question the message names; a title problem leaves the open one as it is.
        if (indice >= 0)
            _expandida = indice;
        notifyListeners();
        co_return;
    }
    _error.reset();
    notifyListeners();
    const QString key = contentKey();
    core::Task<> work = _save();
    co_await runBusy(key, std::move(work));
}

// Sends the form and settles what happened before reporting success. For a new form whose save got
// no answer, it searches the server's list so that pressing save again does not store it twice.
// The edit mark stays set on every path that ends without a confirmed save.
core::Task<> FormularioAdmisionEditorViewModel::_save()
{
    const core::AliveToken::Guard alive = aliveGuard();
    // Questions, title and description are copied before the first wait, so this save does not
    // pick up changes made to them while the search runs.
    QList<models::PreguntaAdmision> preguntas;
    for (const PreguntaDraft &p : _preguntas)
        preguntas.append(p.toModel());
    const std::optional<QString> id = _formularioId;
    const QString nombre = _titulo.trimmed();
    const QString descripcion = _descripcion.trimmed();
    std::optional<models::FormularioAdmision> guardado;
    // A new form whose save got no answer may be stored already: it is
    // looked for first, and only one the server does not have is sent.
    std::optional<QString> encontrado;
    if (!id && _sinRespuesta) {
        try {
            encontrado = co_await _buscarSinRespuesta();
        } catch (...) {
            if (alive) {
                // The list could not be read, so nothing is sent. _sinRespuesta stays set and the
                // next save searches again.
                _error = errorSinRespuesta(_causaSinRespuesta);
                notifyListeners();
            }
            co_return;
        }
        if (!alive)
            co_return;
        // The doubt is settled either way: a match skips the save below, and no match lets it go
        // ahead.
        _sinRespuesta.reset();
    }
    // C++ allows no co_await inside a catch block, so the exception is kept here and the search
    // runs after the try.
    std::exception_ptr sinRespuesta;
    try {
        if (!encontrado)
            guardado = co_await _service.save(id, nombre, descripcion, _enLink, _esInfantojuvenil, preguntas);
    } catch (const core::HttpFailure &failure) {
        // Only a new form needs the search, as sending it again could store a second one. With an
        // id, the failure is shown as an ordinary message.
        if (alive && !id && ApiService::isUnknownOutcome(failure)) {
            sinRespuesta = std::current_exception();
        } else {
            if (alive) {
                _error = ApiService::messageFrom(failure);
                notifyListeners();
            }
            co_return;
        }
    }
    if (!alive)
        co_return;
    if (sinRespuesta) {
        // No answer: look at once, and show what the list holds.
        FormularioSinRespuesta enviado{nombre, descripcion, {}};
        for (const models::PreguntaAdmision &pregunta : preguntas)
            enviado.preguntas.append(pregunta.pregunta());
        // Stored before the search, so that if the search fails or finds nothing, the next save
        // still knows what to look for.
        _sinRespuesta = enviado;
        _causaSinRespuesta = ApiService::unknownOutcomeCause(sinRespuesta);
        try {
            encontrado = co_await _buscarSinRespuesta();
        } catch (...) {
            // The list could not be read either: still not known.
        }
        if (!alive)
            co_return;
        if (!encontrado) {
            _error = errorSinRespuesta(_causaSinRespuesta);
            notifyListeners();
            co_return;
        }
        _sinRespuesta.reset();
    }
    // The edit mark is cleared before leaving, so a leave guard asked on the way back finds no
    // changes and does not ask.
    _guardado();
    _avisar(QStringLiteral("Formulario guardado"));
    if (_callbacks.onGuardado) {
        // The id comes from the server's answer, or from the search when the save was skipped or
        // got no answer.
        const QString nuevoId = guardado ? guardado->id() : encontrado.value_or(QString());
        _callbacks.onGuardado(nuevoId);
    } else {
        core::locator().get<core::NavigationService>().backFrom(this, QVariant(true));
    }
}

// Needs _sinRespuesta to be set. A form matches when its trimmed name and description and its
// question texts, in number and order, equal what was sent; flags and question types are not
// compared. If several match, the last in the list wins.
core::Task<std::optional<QString>> FormularioAdmisionEditorViewModel::_buscarSinRespuesta()
{
    // Copied before the wait, and no member is used after it, so this coroutine needs no alive
    // guard of its own.
    const FormularioSinRespuesta buscado = *_sinRespuesta;
    const QList<models::FormularioAdmision> lista = co_await _service.list();
    std::optional<QString> encontrado;
    for (const models::FormularioAdmision &formulario : lista) {
        QStringList preguntas;
        for (const models::PreguntaAdmision &pregunta : formulario.preguntas())
            preguntas.append(pregunta.pregunta());
        if (formulario.nombre().trimmed() == buscado.nombre && formulario.descripcion().trimmed() == buscado.descripcion
            && preguntas == buscado.preguntas)
            encontrado = formulario.id();
    }
    co_return encontrado;
}

// A new form has nothing on the server to delete, so without an id this does nothing.
core::Task<> FormularioAdmisionEditorViewModel::eliminarFormulario()
{
    if (!_formularioId || !puedeGuardar())
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    core::DialogRequest request;
    request.title = QStringLiteral("Eliminar formulario");
    request.description = QStringLiteral("Se eliminará este formulario. Las respuestas ya recibidas se conservan.");
    request.mainButtonTitle = QStringLiteral("Eliminar");
    request.secondaryButtonTitle = QStringLiteral("Cancelar");
    const std::optional<core::DialogResponse> response =
        co_await askOnPage(core::locator().get<core::DialogService>(), request);
    // A dialog closed without an answer counts as cancelling.
    if (!alive || !response || !response->confirmed)
        co_return;
    const QString key = contentKey();
    core::Task<> work = _delete();
    co_await runBusy(key, std::move(work));
}

// On success it follows the end of _save: clear the edit mark, tell the user, then call the list
// or go back. A failed request leaves the form and its edits in place.
core::Task<> FormularioAdmisionEditorViewModel::_delete()
{
    const core::AliveToken::Guard alive = aliveGuard();
    const QString id = *_formularioId;
    try {
        co_await _service.del(id);
    } catch (const core::HttpFailure &failure) {
        if (alive) {
            _error = ApiService::messageFrom(failure);
            notifyListeners();
        }
        co_return;
    }
    if (!alive)
        co_return;
    _guardado();
    _avisar(QStringLiteral("Formulario eliminado"));
    if (_callbacks.onEliminado)
        _callbacks.onEliminado();
    else
        core::locator().get<core::NavigationService>().backFrom(this, QVariant(true));
}

core::Task<> FormularioAdmisionEditorViewModel::abrirVistaPrevia()
{
    if (!_previewPresenter)
        co_return;
    const QString titulo = _titulo.trimmed().isEmpty() ? QStringLiteral("Vista previa") : _titulo.trimmed();
    const QString descripcion = _descripcion.trimmed();
    const QList<models::PreguntaAdmision> preguntas = vistaPrevia();
    // The copy lives in this coroutine until the preview closes, so the function being run
    // survives even if a new presenter is set or the view model goes away.
    const PreviewPresenter presenter = _previewPresenter;
    co_await presenter(titulo, descripcion, preguntas);
}

// With the route service registered, leaving goes through it, where the constructor put its guard.
// Without it no guard was added and the page goes back at once. The call returns before the user
// has answered.
void FormularioAdmisionEditorViewModel::goBack()
{
    if (core::locator().isRegistered<CurrentRouteService>())
        core::spawn(core::locator().get<CurrentRouteService>().leavePage(this), "FormularioAdmisionEditorViewModel.goBack");
    else
        core::locator().get<core::NavigationService>().backFrom(this);
}

// Answers true at once without changes, and also when the view model died during the question, as
// nothing is left to keep. The mark is cleared directly instead of through _guardado, because this
// guard is added only when there is no onCambioEdicion to tell.
core::Task<bool> FormularioAdmisionEditorViewModel::_puedeSalir()
{
    if (!_hayCambios)
        co_return true;
    const core::AliveToken::Guard alive = aliveGuard();
    const bool descartar = co_await preguntarDescartarCambiosFormulario(*this, true);
    if (!alive)
        co_return true;
    if (descartar)
        _hayCambios = false; // the page goes; nothing asks again on its way out
    co_return descartar;
}

// Reports only the step from unchanged to changed: ten edits in a row call onCambioEdicion(true)
// once, and the next call comes after _guardado has reset the mark.
void FormularioAdmisionEditorViewModel::_cambio()
{
    if (_hayCambios)
        return;
    _hayCambios = true;
    if (_callbacks.onCambioEdicion)
        _callbacks.onCambioEdicion(true);
}

// The counterpart of _cambio; a save without any edits reports nothing.
void FormularioAdmisionEditorViewModel::_guardado()
{
    if (!_hayCambios)
        return;
    _hayCambios = false;
    if (_callbacks.onCambioEdicion)
        _callbacks.onCambioEdicion(false);
}

void FormularioAdmisionEditorViewModel::_avisar(const QString &text)
{
    tellOnPage(text);
}

#include "moc_formulario_admision_editor_view_model.cpp"
