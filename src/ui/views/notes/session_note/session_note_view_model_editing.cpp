/*
 * Holds a text controller for each visible note section and carries typed text to the server
 * without overwriting what another copy of the program saved. A controller's change signal updates
 * _nota and restarts a debounce timer, unless a section is open for editing; then the text stays
 * in the controller until guardarSeccion or cancelarEdicion ends the edit. Both routes meet in
 * _save, whose shared chain reads the server's note, compares it with the baseline in _base and
 * writes this copy's changed sections over it. Flags such as _marcandoCitas and _insertandoImagen
 * mark the model's own changes, so the handlers do not take them for typing. Coroutines take an
 * alive guard before suspending and test it before touching members again, since the model may be
 * destroyed meanwhile.
 */
#include "ui/views/notes/session_note/session_note_view_model.h"
#include "core/discard_question.h"

#include "ui/views/notes/session_note/session_note_rules.h"

#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/http_failure.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "models/shared/paciente_lista_dto.h"
#include "platform/clipboard.h"
#include "models/shared/transcripcion_dto.h"
#include "models/session/user_profile_dto.h"
#include "routing/navigator_state_extension.h"
#include "routing/route_arguments.h"
#include "services/notes/nota_generacion_watcher_service.h"
#include "services/notes/nota_hub_event.h"
#include "services/notes/nota_imagenes_service.h"
#include "services/notes/notas_hub_service.h"
#include "services/notes/sesiones_api_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "services/session/api_service.h"
#include "services/session/auth_service.h"
#include "services/shell/current_route_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "services/templates/marcos_terapeuticos_api_service.h"
#include "services/templates/plantillas_nota_api_service.h"
#include "text/cita_marking.h"
#include "text/note_markdown.h"
#include "text/reasoning_text.h"
#include "text/reference_grammar.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/dialogs/transcript_dialog_data.h"
#include "ui/widgets/notes/note_text_controller.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
// ---- Editors ---------------------------------------------------------------------------------

NoteTextController *SessionNoteViewModel::notaController()
{
    if (_seccionEditando)
        if (NoteTextController *open = _editores.value(*_seccionEditando))
            return open;
    // The fallback is created on first need and kept for later calls. It is not in _editores and
    // has no change handler, so text in it never reaches the note.
    if (!_controladorLibre)
        _controladorLibre = new NoteTextController(this);
    return _controladorLibre;
}

NoteTextController *SessionNoteViewModel::notaControllerOverride()
{
    return notaController();
}

// Matches the controllers to the visible sections by code: a missing one is created, one whose
// text differs is rebuilt, and one whose section is gone is dropped.
void SessionNoteViewModel::_syncControllers()
{
    const QList<ui::NoteSection> visibles = sections();
    QSet<QString> codigos;
    for (const ui::NoteSection &section : visibles) {
        codigos.insert(section.codigo);
        NoteTextController *controller = _editores.value(section.codigo);
        if (!controller) {
            _nuevoControlador(section.codigo, section.cuerpo);
            continue;
        }
        // The open section may hold text not yet written to the note, which a rebuild from the
        // stored body would wipe out.
        if (_seccionEditando == section.codigo)
            continue;
        // The controller's Markdown is compared first, because a rebuild loses the cursor. A
        // section whose text has not changed keeps its controller.
        if (ui::deltaToMarkdown(controller->delta()) != section.cuerpo.trimmed())
            _nuevoControlador(section.codigo, section.cuerpo);
    }
    // keys() returns a separate list, so entries can be removed from the hash during the loop. The
    // open section has no exemption here: if it is no longer visible, its controller goes too.
    for (const QString &codigo : _editores.keys())
        if (!codigos.contains(codigo))
            _dropControlador(codigo);
}

void SessionNoteViewModel::_dropControlador(const QString &codigo)
{
    // Disconnecting comes first because the object lives on until the event loop deletes it, and a
    // late signal must not write to the note. For a code with no controller, take() returns an
    // empty connection and a null pointer, so nothing happens.
    disconnect(_editorChanges.take(codigo));
    // deleteLater rather than delete, because this can run while a signal handler of the same
    // controller is still on the stack.
    if (NoteTextController *old = _editores.take(codigo))
        old->deleteLater();
}

// Replaces the section's controller with a new one built from the Markdown. Pointers to the
// previous controller must not be kept across this call, which is why the coroutines look it up
// again by code after waiting.
void SessionNoteViewModel::_nuevoControlador(const QString &codigo, const QString &markdown)
{
    _dropControlador(codigo);
    auto *controller = new NoteTextController(ui::markdownToDelta(markdown), this);
    _editores.insert(codigo, controller);
    // _alCambiarNota runs first, so citations are already marked when _desdeEditor turns the text
    // into Markdown.
    _editorChanges.insert(codigo, connect(controller, &NoteTextController::changed, this,
                                          [this, codigo, controller](const NoteChange &change) {
                                              _alCambiarNota(codigo, controller, change);
                                              _desdeEditor(codigo, controller);
                                          }));
    // The handler is already connected, so the marking may signal changes. _marcandoCitas makes
    // both parts of the handler ignore them.
    _aplicarCitas(controller);
}

// Marking alters the controller, whose change signal leads back here; the flag ends that
// recursion. If marking throws, the text stays usable without its marks, and the flag is cleared
// all the same.
void SessionNoteViewModel::_aplicarCitas(NoteTextController *controller)
{
    if (_marcandoCitas || !controller)
        return;
    _marcandoCitas = true;
    try {
        ui::marcarCitas(*controller);
    } catch (...) {
    }
    _marcandoCitas = false;
}

// A note that cannot be edited still lets a section open when unsaved text is held for it, so that
// the text can be recovered.
bool SessionNoteViewModel::seccionAbrible(const QString &codigo) const
{
    if (notaEditable())
        return true;
    if (_versionVista)
        return false;
    const auto guardado = _textosGuardados.constFind(codigo);
    if (guardado == _textosGuardados.cend())
        return false;
    // A section absent from the note counts as having an empty body. Held text of only blanks then
    // trims to the same value and does not make the section openable.
    const std::optional<QString> cuerpo = _nota && _nota->contenido() ? session_note::cuerpoDe(*_nota->contenido(), codigo)
                                                                        : std::nullopt;
    return guardado->trimmed() != cuerpo.value_or(QString()).trimmed();
}

void SessionNoteViewModel::editSection(const ui::NoteSection &section)
{
    if (!seccionAbrible(section.codigo))
        return;
    _abrirSeccion(section.codigo, section.cuerpo, false);
}

// Opens only the first section. _editandoTodo then makes _seguirTrasGuardar open the following one
// after each successful save.
void SessionNoteViewModel::editAll()
{
    if (!notaEditable() || !_nota || !_nota->contenido() || _nota->contenido()->secciones().isEmpty())
        return;
    const models::SeccionNotaDto &first = _nota->contenido()->secciones().first();
    _abrirSeccion(first.codigo(), first.cuerpo(), true);
}

void SessionNoteViewModel::_abrirSeccion(const QString &codigo, const QString &cuerpo, bool editAll)
{
    // The baseline is the stored body, not the recovered text below. Recovered text therefore
    // counts as a change at once, and closing the editor asks before discarding it.
    _fijarCuerpoInicial(cuerpo);
    // Must be set before _nuevoControlador: with a section open, _desdeEditor ignores the
    // controller's changes and nothing is saved before the therapist asks for it.
    _seccionEditando = codigo;
    _editandoTodo = editAll;
    _falloGuardado.reset();
    // After a deletion the section can still be opened to copy its text, but the message shows
    // from the start that saving cannot work.
    if (_notaEliminada)
        _falloGuardado = falloNotaEliminada();
    _avisoSeccion.reset();
    _seccionEnfocada = codigo;
    // Text this therapist typed here and never saved comes back in the
    // editor; the section's stored body stays what "Cancelar" returns to.
    QString texto = cuerpo;
    const auto guardado = _textosGuardados.constFind(codigo);
    // Both sides are trimmed, so held text that differs only in outer blanks brings up no recovery
    // notice.
    if (guardado != _textosGuardados.cend() && guardado->trimmed() != cuerpo.trimmed()) {
        texto = *guardado;
        _avisoSeccion = FalloGuardado{
            QStringLiteral("Texto recuperado: lo que habías escrito en esta sección no se había guardado. Revisalo "
                           "y tocá «Guardar»; «Cancelar» lo descarta."),
            QString()};
    }
    _nuevoControlador(codigo, texto);
    notifyListeners();
}

void SessionNoteViewModel::enfocar(const QString &codigo)
{
    _editing->enfocarNota();
    // The editing side is told of each focus, but listeners only when the section changes, which
    // spares a redraw for repeated focus on the same one.
    if (_seccionEnfocada != codigo) {
        _seccionEnfocada = codigo;
        notifyListeners();
    }
}

// Only clears the editing state; the text in _nota and in the controller stays as it is. A caller
// that wants the old body back must restore it first, as cancelarEdicion does.
void SessionNoteViewModel::_cerrarEditor()
{
    _seccionEditando.reset();
    _editandoTodo = false;
    _fijarCuerpoInicial(std::nullopt);
    _guardandoSeccion = false;
    _falloGuardado.reset();
    _avisoSeccion.reset();
    notifyListeners();
}

void SessionNoteViewModel::_alCambiarNota(const QString &codigo, NoteTextController *controller, const NoteChange &change)
{
    // Changes made by the model's own marking or by inserting a picked citation must not open the
    // picker again.
    if (_marcandoCitas || _insertandoCita)
        return;
    ui::DisparadorCita trigger = ui::DisparadorCita::ninguno;
    const NoteSelection selection = controller->selection();
    // Only an insertion with a plain cursor can trigger the picker. Deletions, selected ranges and
    // a controller without a cursor (negative base) are left out.
    if (!change.inserted.isEmpty() && selection.isCollapsed() && selection.base >= 0) {
        const QString plain = controller->plainText();
        // The cursor is clamped to the plain text so that left() gets a valid length, and only the
        // text before it is examined.
        const int cursor = std::clamp(selection.base, 0, int(plain.size()));
        trigger = ui::disparadorCita(change.inserted, plain.left(cursor));
    }
    _aplicarCitas(controller);
    if (trigger != ui::DisparadorCita::ninguno && _seccionEditando == codigo && !_pickerAbierto) {
        // The length of the typed trigger, which the citation will replace: one character for
        // numeral, four for the other kind. With the cursor at 10 and a length of 4, positions 6
        // to 9 are replaced.
        const int length = trigger == ui::DisparadorCita::numeral ? 1 : 4;
        core::spawn(_ofrecerCita(codigo, selection.base, length), "SessionNoteViewModel._ofrecerCita");
    }
}

// The code is taken by value because the coroutine outlives the call that started it. Offset and
// length describe the text as it was when the trigger was typed.
core::Task<> SessionNoteViewModel::_ofrecerCita(QString codigo, int offset, int length)
{
    if (_pickerAbierto)
        co_return;
    // Set before the first wait, so a second trigger typed while the turns load or the dialog is
    // open starts no other picker.
    _pickerAbierto = true;
    const core::AliveToken::Guard alive = aliveGuard();
    try {
        co_await _ensureTurnos();
        if (!alive)
            co_return;
        if (_turnos.isEmpty() || !_s.dialogs) {
            _pickerAbierto = false;
            co_return;
        }
        core::DialogRequest request;
        request.data = QVariant::fromValue(TranscriptQuotePickerData{_turnos, _terapeutaNombre, _pacienteNombre});
        request.barrierDismissible = true;
        const int type = int(DialogType::transcriptQuotePicker);
        const std::optional<core::DialogResponse> answer = co_await askOnPage(*_s.dialogs, type, request);
        if (!alive)
            co_return;
        // Looked up again because the controller may have been replaced or dropped while the
        // dialog was open.
        NoteTextController *controller = _editores.value(codigo);
        bool isInt = false;
        // A dismissed dialog leaves isInt false, so the typed trigger stays in the text as it is.
        const int orden = answer && answer->confirmed ? answer->data.toInt(&isInt) : 0;
        // The text may have become shorter meanwhile. The two checks keep the replaced range from
        // starting below 0 or ending past the text: offset 3 with length 4 would start at -1 and
        // is refused.
        if (isInt && controller && offset >= length && offset <= controller->length()) {
            const QString ref = ui::citaDeOrden(orden);
            // Keeps _alCambiarNota from treating the inserted reference as a typed trigger. The
            // marking it would have done is therefore called directly after the replacement.
            _insertandoCita = true;
            controller->replaceText(offset - length, length, ref, true);
            _aplicarCitas(controller);
            _insertandoCita = false;
            emit citaInsertada(codigo);
        }
    } catch (...) {
        // The flags are members, so they are reset only while the model exists; left set, they
        // would block the picker for good.
        if (alive) {
            _insertandoCita = false;
            _pickerAbierto = false;
        }
        throw;
    }
    _insertandoCita = false;
    _pickerAbierto = false;
}

SessionNoteViewModel::FalloGuardado SessionNoteViewModel::falloDeGuardado(const std::exception_ptr &failure,
                                                                          const QString &detalle)
{
    const QString mensaje = ApiService::changeFailureText(
        failure,
        QStringLiteral("No se pudo guardar la sección. Lo que escribiste sigue acá; intentá guardar de nuevo."),
        QStringLiteral("se guardó la sección"),
        QStringLiteral("Lo que escribiste sigue acá; guardarlo de nuevo lo envía otra vez tal cual."));
    // With no answer the message says it all: the failure's own words would
    // only repeat it.
    return FalloGuardado{mensaje, ApiService::isUnknownOutcome(failure) ? QString() : detalle};
}

SessionNoteViewModel::FalloGuardado SessionNoteViewModel::falloNotaEliminada()
{
    return {QStringLiteral("La nota ya no está en el servidor: esta sesión se eliminó, quizás desde otra ventana o "
                           "computadora. Lo que escribiste no se puede guardar; copialo para no perderlo."),
            QString()};
}

// ---- Saving ------------------------------------------------------------------------------------

void SessionNoteViewModel::_escribirCuerpo(const QString &codigo, const QString &markdown)
{
    if (!_nota || !_nota->contenido())
        return;
    // The content is copied, changed and put back as a new value. A code that matches no section
    // leaves the text as it was; no section is added.
    models::ContenidoNotaDto::Fields f = _nota->contenido()->fields();
    for (models::SeccionNotaDto &seccion : f.secciones)
        if (seccion.codigo() == codigo)
            seccion = seccion.withCuerpo(markdown);
    _nota = _nota->withContenido(models::ContenidoNotaDto(f));
}

void SessionNoteViewModel::_restartDebounce()
{
    _saveDebounce = _s.scheduler->once(saveDebounceMs, [this] {
        // The model is passed as a parameter because the lambda object is gone once this statement
        // ends, while the coroutine goes on. Parameters are kept in the coroutine's frame;
        // captures would not be.
        core::spawn(
            [](SessionNoteViewModel *self) -> core::Task<> {
                const core::AliveToken::Guard alive = self->aliveGuard();
                const bool ok = co_await self->_save();
                // The conflict question is asked here, after the save has returned, so the save
                // chain is not held up by an open dialog.
                if (alive && !ok && self->_conflicto)
                    co_await self->_preguntarConflicto();
            }(this),
            "SessionNoteViewModel._save");
    });
}

// The note in memory changes at once, while the server gets the text only when the debounce timer
// runs out.
void SessionNoteViewModel::updateSection(const QString &codigo, const QString &markdown)
{
    if (_versionVista)
        return;
    _escribirCuerpo(codigo, markdown);
    _restartDebounce();
    notifyListeners();
}

void SessionNoteViewModel::_desdeEditor(const QString &codigo, NoteTextController *controller)
{
    // Reference marks applied by the model itself are not the therapist's edits.
    if (_marcandoCitas || _insertandoImagen || _versionVista || _seccionEditando || !_nota || !_nota->contenido())
        return;
    const QString markdown = ui::deltaToMarkdown(controller->delta());
    for (const models::SeccionNotaDto &seccion : _nota->contenido()->secciones())
        if (seccion.codigo() == codigo) {
            // A change that leaves the Markdown as it was, such as moving marks about, starts no
            // save.
            if (seccion.cuerpo().trimmed() != markdown)
                updateSection(codigo, markdown);
            return;
        }
    updateSection(codigo, markdown);
}

// Returns once this request has been dealt with, sent or not. Requests are numbered: if request 1
// is in flight when request 2 arrives, the caller waits on the same chain, which sees 1 < 2 after
// its first pass and makes another. Two writes from this model's chain therefore never overlap.
core::Task<bool> SessionNoteViewModel::_save()
{
    if (!_sesionId || !_s.sesiones || !_nota || !_nota->contenido() || session_note::isGenerating(_nota->estado()))
        co_return false;
    const core::AliveToken::Guard alive = aliveGuard();
    const quint64 ticket = ++_saveRequested;
    bool ok = false;
    // The running chain picks the request up; when it has already passed its
    // last check, a new chain starts.
    while (_saveSentUpTo < ticket) {
        if (!_saveChain || _saveChain->isSettled())
            _saveChain = core::SharedTask<bool>(_runSaves());
        // A local copy, because _saveChain may be replaced by another caller while this one waits.
        const core::SharedTask<bool> chain = *_saveChain;
        ok = co_await chain.result();
        if (!alive)
            co_return false;
    }
    // This is the result of the chain's last pass. A caller whose request was followed by a newer
    // one gets the newer one's outcome.
    co_return ok;
}

// Gives the content against which both this copy's changes and the server's are measured. Without
// a baseline it gives nothing, and the callers then treat the whole content as this copy's own.
std::optional<models::ContenidoNotaDto> SessionNoteViewModel::_contenidoReferencia() const
{
    if (!_base)
        return std::nullopt;
    if (!_seccionEditando || !_cuerpoInicial)
        return _base;
    // For the open section the reference is the body the edit began with. If _base has moved on
    // meanwhile, for example after a vote, a newer body on the server still counts as changed
    // elsewhere.
    QList<models::SeccionNotaDto> secciones = _base->secciones();
    for (models::SeccionNotaDto &seccion : secciones)
        if (seccion.codigo() == *_seccionEditando)
            seccion = seccion.withCuerpo(*_cuerpoInicial);
    return _base->withSecciones(secciones);
}

core::Task<bool> SessionNoteViewModel::_runSaves()
{
    const core::AliveToken::Guard alive = aliveGuard();
    bool ok = false;
    // Any pass that ends with the model alive must raise _saveSentUpTo to its ticket, on failure
    // as well. Otherwise this loop and the one in _save would never finish.
    while (_saveSentUpTo < _saveRequested) {
        const quint64 ticket = _saveRequested;
        if (!_nota || !_nota->contenido() || session_note::isGenerating(_nota->estado()) || !_sesionId) {
            _saveSentUpTo = ticket;
            ok = false;
            break;
        }
        // Copied so that the read and the write go to the same session, whatever happens to
        // _sesionId during the waits.
        const QString id = *_sesionId;
        ++_savesSent;
        _ultimaFallaDeGuardado = nullptr;
        std::optional<models::ContenidoNotaDto> enviado;
        try {
            // The therapist may have this note open in another copy of the
            // program (another window or computer): before writing, the note
            // as it stands now is compared with what this copy's text was
            // based on, so that nothing saved there is overwritten unasked.
            const std::optional<models::NotaClinicaDto> servidor = co_await _s.sesiones->getNota(id);
            if (!alive)
                co_return false;
            if (!servidor || !servidor->contenido() || session_note::isGenerating(servidor->estado())) {
                _saveSentUpTo = ticket;
                // A note being generated is a passing state, so only a message is left. A missing
                // note, or one without content, is marked as deleted, which also stops later calls
                // to guardarSeccion.
                if (servidor && session_note::isGenerating(servidor->estado())) {
                    _ultimoFalloDeGuardado = QStringLiteral("La nota se está volviendo a generar.");
                } else {
                    _marcarSesionEliminada();
                    _ultimoFalloDeGuardado = QStringLiteral("La nota ya no está en el servidor.");
                }
                ok = false;
                break;
            }
            if (!_nota || !_nota->contenido()) {
                _saveSentUpTo = ticket;
                ok = false;
                break;
            }
            // Read after the server has answered, so text that reached _nota during that wait is
            // included in this save.
            const models::ContenidoNotaDto propio = *_nota->contenido();
            const std::optional<models::ContenidoNotaDto> referencia = _contenidoReferencia();
            QSet<QString> ajenas = referencia ? session_note::seccionesCambiadas(*referencia, *servidor->contenido())
                                              : QSet<QString>();
            // A save of this copy's that got no answer may have been kept:
            // the sections the server holds as it sent them are its own.
            if (_enviadoSinRespuesta)
                ajenas.intersect(session_note::seccionesCambiadas(*_enviadoSinRespuesta, *servidor->contenido()));
            // Without a reference all sections count as this copy's own; with one, only those that
            // differ from it.
            QSet<QString> propias;
            for (const models::SeccionNotaDto &seccion : propio.secciones())
                propias.insert(seccion.codigo());
            if (referencia)
                propias = session_note::seccionesCambiadas(*referencia, propio);
            if (!ajenas.isEmpty() && propias.isEmpty()) {
                // Nothing of this copy's to write: it takes the other's.
                _saveSentUpTo = ticket;
                ok = true;
                _applyNota(*servidor);
                notifyListeners();
                // Goes back to the loop condition, since another save may have been requested
                // during the wait.
                continue;
            }
            // Any foreign change together with any own change is a conflict, even in different
            // sections: with A changed elsewhere and B changed here, the therapist is still asked.
            if (!ajenas.isEmpty()) {
                // The therapist chooses; every save asked for so far waits
                // for that choice.
                _saveSentUpTo = _saveRequested;
                // Only recorded here. The callers of _save find it set after a false result and
                // ask the question.
                _conflicto = *servidor;
                ok = false;
                break;
            }
            // Only this copy's own changes go, over the note as it stands.
            const models::ContenidoNotaDto sent = session_note::conSecciones(*servidor->contenido(), propio, propias);
            // Recorded just before the write, so the handler below can tell a failed write, which
            // may have reached the server, from a failed read, which changed nothing.
            enviado = sent;
            const models::NotaClinicaDto answer = co_await _s.sesiones->guardarNota(id, sent);
            if (!alive)
                co_return false;
            _saveSentUpTo = ticket;
            _enviadoSinRespuesta.reset();
            ok = true;
            // Moves on even when a newer request is waiting. The next pass would otherwise find
            // this save on the server and take it for another copy's change.
            _base = answer.contenido();
            // Only the answer to the latest request replaces the note, and
            // never over text typed since it was sent.
            if (ticket == _saveRequested) {
                const bool typedSince = _nota && _nota->contenido() && *_nota->contenido() != propio;
                if (typedSince) {
                    // Takes the rest of the server's answer but keeps the newer text, which its
                    // own save request will send.
                    _nota = answer.withContenido(_nota->contenido());
                } else {
                    _nota = answer;
                    if (!ajenas.isEmpty())
                        _syncControllers();
                }
                notifyListeners();
            }
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (!alive)
                co_return false;
            _saveSentUpTo = ticket;
            // A session deleted meanwhile answers "not found": saving again
            // can never work, and the therapist is told so.
            if (session_note::esNoEncontrado(failure)) {
                _marcarSesionEliminada();
                _ultimoFalloDeGuardado = QStringLiteral("La nota ya no está en el servidor.");
            } else {
                _ultimoFalloDeGuardado = ApiService::messageFrom(failure);
                _ultimaFallaDeGuardado = failure;
                // Kept only if a write was sent and its outcome is unknown. The next pass uses it
                // to recognise its own text on the server.
                if (enviado && ApiService::isUnknownOutcome(failure))
                    _enviadoSinRespuesta = enviado;
            }
            // No break here: if a newer request arrived during the failed one, the loop makes
            // another attempt.
            ok = false;
        }
    }
    co_return ok;
}

core::Task<> SessionNoteViewModel::_seguirTrasGuardar(QString codigo)
{
    const core::AliveToken::Guard alive = aliveGuard();
    _olvidarTextoGuardado(codigo);
    std::optional<models::SeccionNotaDto> next;
    if (_editandoTodo && _nota && _nota->contenido()) {
        // The last section has no successor. With three sections, saving the second opens the
        // third, and saving the third closes the editor.
        const QList<models::SeccionNotaDto> secciones = _nota->contenido()->secciones();
        for (int i = 0; i + 1 < secciones.size(); ++i)
            if (secciones[i].codigo() == codigo)
                next = secciones[i + 1];
    }
    // Dictation is stopped before the controller it belongs to is replaced or the editor closes.
    co_await _editing->cancelarDictadoSiActivo();
    if (!alive)
        co_return;
    if (next)
        _abrirSeccion(next->codigo(), next->cuerpo(), true);
    else
        _cerrarEditor();
    emit sectionsChanged();
}

// Returns true only when the text is stored or the conflict was settled with a save. Otherwise the
// editor stays open with its text.
core::Task<bool> SessionNoteViewModel::guardarSeccion()
{
    if (!_seccionEditando || !_editores.value(*_seccionEditando) || _guardandoSeccion || _notaEliminada)
        co_return false;
    const core::AliveToken::Guard alive = aliveGuard();
    co_await _editing->terminarDictadoSiActivo();
    // The editor may have been closed while dictation was ending, so the section is checked again
    // and its controller looked up anew.
    if (!alive || !_seccionEditando)
        co_return false;
    // This save covers whatever the timer was going to send.
    _saveDebounce.cancel();
    const QString codigo = *_seccionEditando;
    NoteTextController *controller = _editores.value(codigo);
    if (!controller)
        co_return false;
    // Must come before _save, which reads the text from _nota and knows nothing of the controller.
    _escribirCuerpo(codigo, ui::deltaToMarkdown(controller->delta()));
    _guardandoSeccion = true;
    _falloGuardado.reset();
    _ultimoFalloDeGuardado.clear();
    _ultimaFallaDeGuardado = nullptr;
    // Noted before saving, because _save refuses a note in generation without leaving a message,
    // and the failure branch below needs the reason.
    const bool generando = _nota && session_note::isGenerating(_nota->estado());
    notifyListeners();
    const bool ok = co_await _save();
    if (!alive)
        co_return false;
    _guardandoSeccion = false;
    if (!ok && _conflicto) {
        notifyListeners();
        const bool guardado = co_await _preguntarConflicto();
        if (!alive)
            co_return false;
        if (!guardado) {
            // Not asked (no way to ask here): the text stays, and says why.
            if (_conflicto && !_falloGuardado)
                _falloGuardado = FalloGuardado{
                    QStringLiteral("Esta nota se guardó desde otra copia de Halvora mientras escribías. Lo que "
                                   "escribiste sigue acá."),
                    QString()};
            notifyListeners();
            co_return false;
        }
        co_await _seguirTrasGuardar(codigo);
        co_return true;
    }
    if (!ok) {
        // The server does not have the text: the editor keeps it and says so.
        if (_notaEliminada)
            _falloGuardado = falloNotaEliminada();
        else if (generando)
            _falloGuardado = FalloGuardado{
                QStringLiteral("No se puede guardar mientras se genera la nota. Lo que escribiste sigue acá; "
                               "intentá guardar de nuevo cuando termine."),
                QString()};
        else
            _falloGuardado = falloDeGuardado(_ultimaFallaDeGuardado, _ultimoFalloDeGuardado);
        notifyListeners();
        co_return false;
    }
    co_await _seguirTrasGuardar(codigo);
    co_return true;
}

core::Task<> SessionNoteViewModel::cancelarEdicion()
{
    const core::AliveToken::Guard alive = aliveGuard();
    co_await _editing->cancelarDictadoSiActivo();
    if (!alive)
        co_return;
    _saveDebounce.cancel();
    // Forgets the held text, so that the discarded words are not offered as recovered the next
    // time the section opens.
    if (_seccionEditando)
        _olvidarTextoGuardado(*_seccionEditando);
    if (_seccionEditando && _cuerpoInicial) {
        const QString codigo = *_seccionEditando;
        const QString cuerpo = *_cuerpoInicial;
        // A failed guardarSeccion has already written the typed text into _nota, so closing the
        // editor is not enough to undo it; the initial body has to be put back.
        _escribirCuerpo(codigo, cuerpo);
        // Done while the section still counts as open, so that changes signalled by the new
        // controller start no save.
        _nuevoControlador(codigo, cuerpo);
    }
    _cerrarEditor();
    emit sectionsChanged();
}

// Reads from the controller and needs no server, so the text can be kept even after the session
// was deleted.
void SessionNoteViewModel::copiarTextoDeSeccion()
{
    if (!_seccionEditando || !core::locator().isRegistered<Clipboard>())
        return;
    NoteTextController *controller = _editores.value(*_seccionEditando);
    if (!controller)
        return;
    core::locator().get<Clipboard>().setText(session_note::textoLeido(controller->plainText()));
    notaSnackbar(QStringLiteral("Texto copiado. Pegalo donde quieras conservarlo."));
}

void SessionNoteViewModel::_fijarCuerpoInicial(std::optional<QString> cuerpo)
{
    _cuerpoInicial = cuerpo;
    _baseEdicion.reset();
    if (!cuerpo)
        return;
    // The body as the editor writes it back: a section stored in another
    // form than the editor's own (other list marks, spacing) opens unchanged.
    NoteTextController probe(ui::markdownToDelta(*cuerpo));
    // The same marking that _nuevoControlador applies to the real editor. Without it a section
    // with citations could seem changed as soon as it opens.
    try {
        ui::marcarCitas(probe);
    } catch (...) {
    }
    _baseEdicion = ui::deltaToMarkdown(probe.delta()).trimmed();
}

bool SessionNoteViewModel::edicionConCambios() const
{
    if (!_seccionEditando || !_baseEdicion)
        return false;
    NoteTextController *controller = _editores.value(*_seccionEditando);
    // Compares with the normalised body, not the stored one, and ignores outer blanks, so a
    // trailing empty line alone does not bring up the discard question.
    return controller && ui::deltaToMarkdown(controller->delta()).trimmed() != *_baseEdicion;
}

core::Task<> SessionNoteViewModel::pedirCerrarEdicion()
{
    // Closing is ignored while a question is already open, and while a save is running, whose
    // result decides what happens to the editor.
    if (!_seccionEditando || _preguntandoDescartar || _guardandoSeccion)
        co_return;
    if (!edicionConCambios()) {
        co_await cancelarEdicion();
        co_return;
    }
    // Without a way to ask, the typed text stays.
    if (!_s.dialogs)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    const QString codigo = *_seccionEditando;
    const core::DialogRequest request = core::DiscardQuestion::request(
        QStringLiteral("¿Descartar los cambios?"), QStringLiteral("Lo que escribiste en esta sección no se va a guardar."));
    _preguntandoDescartar = true;
    std::optional<core::DialogResponse> answer;
    try {
        answer = co_await askOnPage(*_s.dialogs, request);
    } catch (...) {
        if (alive)
            _preguntandoDescartar = false;
        throw;
    }
    if (!alive)
        co_return;
    _preguntandoDescartar = false;
    // The answer applies to the section it was asked about. If another one is open by now, nothing
    // is discarded.
    if (answer && answer->confirmed && _seccionEditando == codigo)
        co_await cancelarEdicion();
}

core::Task<bool> SessionNoteViewModel::puedeSalir()
{
    // Leaving is allowed when nothing was typed, and also when there is no dialog service to ask
    // with.
    if (!edicionConCambios() || !_s.dialogs)
        co_return true;
    const core::AliveToken::Guard alive = aliveGuard();
    co_await pedirCerrarEdicion();
    if (!alive)
        co_return true;
    // "Descartar" closed the editor; "Seguir editando" keeps the therapist here.
    const bool cerrado = !_seccionEditando.has_value();
    // Also false when pedirCerrarEdicion returned without asking because a save or another
    // question was in progress; the therapist then stays on the page.
    co_return cerrado;
}

// ---- Images ----------------------------------------------------------------------------------

core::Task<> SessionNoteViewModel::insertarImagen(QString codigo, int source)
{
    if (!_sesionId || !_s.imagenes || !_editores.value(codigo) || _versionVista)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    const QString id = *_sesionId;
    try {
        const std::optional<PickedFile> file = co_await _s.imagenes->pick(ImageSource(source));
        // No file means the choice was cancelled. Nothing has been marked as uploading yet, so
        // there is nothing to undo.
        if (!alive || !file)
            co_return;
        _subiendoImagenEn = codigo;
        notifyListeners();
        const PickedFile picked = *file;
        const models::NotaImagenDto dto = co_await _s.imagenes->subir(id, picked);
        if (!alive)
            co_return;
        QHash<QString, QString> urls = _imagenUrls;
        urls.insert(dto.id(), dto.url());
        _imagenUrls = urls;
        // Looked up again after the upload. If the section has gone meanwhile, the image stays
        // uploaded but is not placed in the text.
        NoteTextController *controller = _editores.value(codigo);
        if (controller) {
            int position = controller->selection().base;
            // Without a cursor the image goes just before the last position: a length of 12 gives
            // 11. An empty controller would give -1, which is raised to 0.
            if (position < 0)
                position = std::clamp(controller->length() - 1, 0, 1048576);
            // Keeps the insertion's own change signal from writing to the note; _desdeEditor is
            // called once afterwards with the flag cleared.
            _insertandoImagen = true;
            // The text holds only the image's id, while its address is kept in _imagenUrls.
            // refrescarImagen can therefore renew an address without touching the note.
            controller->insertImage(position, QStringLiteral("nota-imagen:") + dto.id());
            _insertandoImagen = false;
            _desdeEditor(codigo, controller);
        }
    } catch (...) {
        if (!alive)
            co_return;
        _insertandoImagen = false;
        if (_s.dialogs) {
            core::DialogRequest request;
            request.asker = this;
            request.title = QStringLiteral("No se pudo adjuntar la foto");
            request.description = QStringLiteral("Intentá de nuevo.");
            // Started without waiting for it, so the upload mark below is cleared while the
            // message is still on screen.
            core::spawn(session_note::showFailure(_s.dialogs, request), "SessionNoteViewModel.imageFailure");
        }
    }
    _insertandoImagen = false;
    _subiendoImagenEn.reset();
    notifyListeners();
}

// Asks the server for the image's address again and stores it for the views. A failure gives no
// value and leaves the known addresses as they were.
core::Task<std::optional<QString>> SessionNoteViewModel::refrescarImagen(QString id)
{
    if (!_sesionId || id.isEmpty() || !_s.imagenes)
        co_return std::nullopt;
    const core::AliveToken::Guard alive = aliveGuard();
    const QString sesion = *_sesionId;
    try {
        const models::NotaImagenDto dto = co_await _s.imagenes->url(sesion, id);
        if (!alive)
            co_return std::nullopt;
        QHash<QString, QString> urls = _imagenUrls;
        urls.insert(dto.id(), dto.url());
        _imagenUrls = urls;
        notifyListeners();
        const std::optional<QString> url = dto.url();
        co_return url;
    } catch (...) {
        co_return std::nullopt;
    }
}

// ---- Excerpts, suggestions, corrections ---------------------------------------------------------

core::Task<> SessionNoteViewModel::openRef(QList<int> orders, bool desdeEditor)
{
    if (orders.isEmpty() || busy(busyQuote()) || !_s.dialogs)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    // The busy state is shown only when the turns still have to be loaded.
    const bool loading = !_turnosCargados;
    if (loading)
        setBusyFor(busyQuote(), true);
    // A failed load is not reported: with no turns to show, the method simply ends below.
    try {
        co_await _ensureTurnos();
    } catch (...) {
    }
    if (!alive)
        co_return;
    if (loading)
        setBusyFor(busyQuote(), false);
    if (_turnos.isEmpty())
        co_return;
    QList<qint64> citados;
    for (int orden : orders)
        citados.append(orden);
    TranscriptExcerptData data;
    data.turnos = ui::excerptTurnos(_turnos, citados);
    data.resaltados = QSet<int>(orders.cbegin(), orders.cend());
    data.nombreTerapeuta = _terapeutaNombre;
    data.nombrePaciente = _pacienteNombre;
    data.correcciones = _nota ? _nota->correcciones() : QList<models::CorreccionDto>();
    // The dialog's callback may be called after the model is gone, so it holds a pointer that
    // turns null on destruction.
    QPointer<SessionNoteViewModel> self(this);
    data.onRevertir = [self](const QString &correccionId) {
        if (self)
            core::spawn(self->revertir(correccionId), "SessionNoteViewModel.revertir");
    };
    data.mostrarIrATranscripcion = !desdeEditor;
    core::DialogRequest request;
    request.title = verLabel(orders);
    request.data = QVariant::fromValue(data);
    request.barrierDismissible = true;
    const int type = int(DialogType::transcriptExcerpt);
    try {
        const std::optional<core::DialogResponse> answer = co_await askOnPage(*_s.dialogs, type, request);
        if (!alive)
            co_return;
        // Confirming jumps to the first cited turn: for orders 7 and 9 it opens 7.
        if (answer && answer->confirmed)
            openTurno(orders.first());
    } catch (...) {
    }
}

core::Task<> SessionNoteViewModel::openSugerencia(std::optional<QString> sesionReferida, QList<int> orders)
{
    if (orders.isEmpty() || busy(busyQuote()))
        co_return;
    // Without another session named, or when it names this one, the turns already held here serve
    // and openRef does the work.
    if (!sesionReferida || sesionReferida->isEmpty() || sesionReferida == _sesionId) {
        co_await openRef(orders);
        co_return;
    }
    if (!_s.sesiones || !_s.dialogs)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    setBusyFor(busyQuote(), true);
    try {
        const QString referida = *sesionReferida;
        const models::TranscripcionDto t = co_await _s.sesiones->transcripcion(referida);
        if (!alive)
            co_return;
        // Cleared before the dialog opens, so the busy state covers the download only.
        setBusyFor(busyQuote(), false);
        QList<qint64> citados;
        for (int orden : orders)
            citados.append(orden);
        TranscriptExcerptData data;
        data.turnos = ui::excerptTurnos(t.turnos(), citados);
        data.resaltados = QSet<int>(orders.cbegin(), orders.cend());
        data.nombreTerapeuta = _terapeutaNombre;
        data.nombrePaciente = _pacienteNombre;
        // The turns belong to another session, so there is no place in this transcript to jump to.
        data.mostrarIrATranscripcion = false;
        core::DialogRequest request;
        request.title = verLabel(orders);
        request.data = QVariant::fromValue(data);
        request.barrierDismissible = true;
        const int type = int(DialogType::transcriptExcerpt);
        co_await askOnPage(*_s.dialogs, type, request);
    } catch (...) {
    }
    // Reached with the mark still set when the download failed; without this, openRef would stay
    // blocked.
    if (alive && busy(busyQuote()))
        setBusyFor(busyQuote(), false);
}

core::Task<> SessionNoteViewModel::votarSugerencia(QString id, int voto)
{
    if (!_sesionId || _versionVista || !_s.sesiones)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    const QString sesion = *_sesionId;
    try {
        const models::NotaClinicaDto nota = co_await _s.sesiones->votarSugerencia(sesion, id, voto);
        if (!alive)
            co_return;
        _nota = nota;
        // The baseline moves together with the note, so what the vote changed on the server is not
        // taken for another copy's edit at the next save.
        _base = nota.contenido();
        notifyListeners();
    } catch (...) {
    }
}

core::Task<> SessionNoteViewModel::revertir(QString correccionId)
{
    if (!_sesionId || !_s.sesiones)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    const QString sesion = *_sesionId;
    try {
        co_await _s.sesiones->revertirCorreccion(sesion, correccionId);
        if (!alive)
            co_return;
        co_await _ensureTurnos(true);
        if (!alive)
            co_return;
        // The note is loaded after the turns. If the reversal itself fails, neither is refreshed
        // and the screen keeps what it had.
        co_await _loadNota();
    } catch (...) {
    }
}

// ---- Leaving with unsaved text -------------------------------------------------------------------

namespace {

// Sends the last text after whatever save is still in flight, on its own: the
// screen and its model may already be gone.
core::Task<> sendAfter(std::optional<core::SharedTask<bool>> chain, SesionesApiService *sesiones, QString sesionId,
                       std::optional<models::ContenidoNotaDto> referencia, models::ContenidoNotaDto contenido)
{
    // Waiting keeps the two writes in order, so the older text cannot land last. Whether the
    // earlier save worked does not matter, because the server's note is read afresh below.
    if (chain) {
        try {
            co_await chain->result();
        } catch (...) {
        }
    }
    // Nobody is left to ask: only the sections that no other copy of the
    // program changed meanwhile are written, over the note as it stands.
    const std::optional<models::NotaClinicaDto> servidor = co_await sesiones->getNota(sesionId);
    if (!servidor || !servidor->contenido() || session_note::isGenerating(servidor->estado()))
        co_return;
    if (!referencia) {
        co_await sesiones->guardarNota(sesionId, contenido);
        co_return;
    }
    const QSet<QString> propias = session_note::seccionesCambiadas(*referencia, contenido);
    const QSet<QString> ajenas = session_note::seccionesCambiadas(*referencia, *servidor->contenido());
    // If this copy changed A and B and another changed B and C, only A is written. B keeps the
    // server's text, because nobody can be asked which one to keep.
    const QSet<QString> seguras = propias - ajenas;
    if (seguras.isEmpty())
        co_return;
    const models::ContenidoNotaDto sent = session_note::conSecciones(*servidor->contenido(), contenido, seguras);
    co_await sesiones->guardarNota(sesionId, sent);
}

} // namespace

void SessionNoteViewModel::_sendPendingOnDispose()
{
    // A running timer means that text in _nota has not been requested for saving yet. Without one
    // there is nothing left over to send.
    if (!_saveDebounce.isActive())
        return;
    _saveDebounce.cancel();
    if (!_sesionId || !_s.sesiones || !_nota || !_nota->contenido() || session_note::isGenerating(_nota->estado()))
        return;
    std::optional<core::SharedTask<bool>> chain;
    // The shared task is copied so that it can be awaited after the model's own member is gone. A
    // settled chain needs no waiting.
    if (_saveChain && !_saveChain->isSettled())
        chain = _saveChain;
    ++_savesSent;
    // The session id, reference and content are copied now, since the task must not touch the
    // model later. The service is passed as a plain pointer and has to outlive the send.
    core::spawn(sendAfter(chain, _s.sesiones, *_sesionId, _contenidoReferencia(), *_nota->contenido()),
                "SessionNoteViewModel.saveOnLeave");
}
