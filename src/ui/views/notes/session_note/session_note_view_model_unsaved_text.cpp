/*
 * Compares the note on screen and the server's note with a common reference,
 * _contenidoReferencia(), to learn which sections each side changed. _preguntarConflicto() then
 * leads to _guardarSobre() or _recargarConservandoTexto(). Texts set aside live in
 * _textosGuardados, keyed by section code: a reload and _cargarTextosGuardados() fill it,
 * _olvidarTextoGuardado() removes from it, and seccionesRecuperadas() lists what differs from the
 * screen. _cuentaTextos records the account they were read for.
 */
#include "ui/views/notes/session_note/session_note_view_model.h"

#include "ui/views/notes/session_note/session_note_rules.h"

#include "core/dialog_service.h"
#include "services/notes/secciones_sin_guardar_store.h"
#include "services/notes/sesiones_api_service.h"
#include "services/session/api_service.h"
#include "services/session/auth_service.h"
#include "text/note_markdown.h"
#include "ui/widgets/notes/note_text_controller.h"

// Text of the therapist's that did not reach the server: another copy of the
// program saved the note first (the therapist chooses: reload and keep the
// text to apply again, or save theirs over it), or the session ended before
// it was saved (kept sealed for that account and given back in the section).

// ---- Another copy saved the note first ------------------------------------------------------

core::Task<bool> SessionNoteViewModel::_preguntarConflicto()
{
    // Only one question is open at a time. The result is true only when the therapist's text was
    // saved; a reload, no answer or a failed save gives false.
    if (!_conflicto || _preguntandoConflicto || !_s.dialogs || !_nota || !_nota->contenido())
        co_return false;
    const core::AliveToken::Guard alive = aliveGuard();
    // Copied because _conflicto may be replaced or cleared while the dialog is open, and the
    // choice must apply to the note that was asked about.
    const models::NotaClinicaDto servidor = *_conflicto;
    const std::optional<models::ContenidoNotaDto> referencia = _contenidoReferencia();
    QSet<QString> ajenas;
    QSet<QString> propias;
    if (referencia && servidor.contenido()) {
        ajenas = session_note::seccionesCambiadas(*referencia, *servidor.contenido());
        propias = session_note::seccionesCambiadas(*referencia, *_nota->contenido());
    }
    // Changes in A and B there and in B here meet in B, so the text speaks of the same section.
    // This affects only the wording, not what the buttons do.
    const bool mismaSeccion = ajenas.intersects(propias);
    core::DialogRequest request;
    request.title = QStringLiteral("La nota cambió en otra copia de Halvora");
    request.description =
        mismaSeccion
            ? QStringLiteral("Mientras escribías, esta nota se guardó desde otra ventana o computadora, con cambios "
                             "en la misma sección. Podés recargarla y conservar tu texto para volver a aplicarlo, o "
                             "guardar el tuyo en lugar de lo que se escribió allá.")
            : QStringLiteral("Mientras escribías, esta nota se guardó desde otra ventana o computadora, con cambios "
                             "en otras secciones. Podés recargarla y conservar tu texto para volver a aplicarlo, o "
                             "guardar el tuyo: los cambios de las otras secciones se mantienen.");
    request.mainButtonTitle = QStringLiteral("Guardar el mío");
    request.secondaryButtonTitle = QStringLiteral("Recargar la nota");
    request.barrierDismissible = false;
    _preguntandoConflicto = true;
    notifyListeners();
    std::optional<core::DialogResponse> answer;
    try {
        answer = co_await askOnPage(*_s.dialogs, request);
    } catch (...) {
        // Without this reset the check at the top would refuse all later questions. The error
        // itself still goes on to the caller.
        if (alive)
            _preguntandoConflicto = false;
        throw;
    }
    if (!alive)
        co_return false;
    _preguntandoConflicto = false;
    // No answer leaves _conflicto in place, so the question can be put again.
    if (!answer) {
        notifyListeners();
        co_return false;
    }
    // Confirmed stands for the main button, "Guardar el mío"; the other answer reloads.
    if (answer->confirmed) {
        const bool saved = co_await _guardarSobre(servidor);
        co_return saved;
    }
    _recargarConservandoTexto(servidor);
    co_return false;
}

core::Task<bool> SessionNoteViewModel::_guardarSobre(models::NotaClinicaDto servidor)
{
    // The note comes in by value because a coroutine that waits can outlive a caller's reference.
    if (!_sesionId || !_s.sesiones || !_nota || !_nota->contenido() || !servidor.contenido())
        co_return false;
    const core::AliveToken::Guard alive = aliveGuard();
    const QString id = *_sesionId;
    const models::ContenidoNotaDto propio = *_nota->contenido();
    const std::optional<models::ContenidoNotaDto> referencia = _contenidoReferencia();
    // If A changed here and B in the other copy, this holds only A, and the note sent has A from
    // here and B from there. A section changed on both sides goes out with this side's text.
    const QSet<QString> propias = referencia ? session_note::seccionesCambiadas(*referencia, propio) : QSet<QString>();
    // The therapist's sections over the note as the other copy left it: the
    // sections only the other copy changed keep its text.
    const models::ContenidoNotaDto sent = session_note::conSecciones(*servidor.contenido(), propio, propias);
    _guardandoSeccion = _seccionEditando.has_value();
    notifyListeners();
    ++_savesSent;
    try {
        const models::NotaClinicaDto answer = co_await _s.sesiones->guardarNota(id, sent);
        if (!alive)
            co_return false;
        // Cleared only once the server has accepted the note. A failed save keeps the conflict, so
        // the choice can be offered again.
        _conflicto.reset();
        _enviadoSinRespuesta.reset();
        _guardandoSeccion = false;
        if (_seccionEditando)
            if (const std::optional<QString> guardado = session_note::cuerpoDe(*answer.contenido(), *_seccionEditando))
                _fijarCuerpoInicial(guardado);
        _applyNota(answer);
        notifyListeners();
        co_return true;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!alive)
            co_return false;
        _guardandoSeccion = false;
        // A note that no longer exists cannot be saved by trying again, so the session is marked
        // as deleted and gets its own message.
        if (session_note::esNoEncontrado(failure)) {
            _marcarSesionEliminada();
            _falloGuardado = falloNotaEliminada();
        } else {
            // Here the server may or may not have stored the note. What was sent is kept for that
            // case only; a plain refusal leaves nothing to compare later.
            if (ApiService::isUnknownOutcome(failure))
                _enviadoSinRespuesta = sent;
            _falloGuardado = falloDeGuardado(failure, ApiService::messageFrom(failure));
        }
        notifyListeners();
    }
    co_return false;
}

void SessionNoteViewModel::_recargarConservandoTexto(const models::NotaClinicaDto &servidor)
{
    _conflicto.reset();
    _falloGuardado.reset();
    // Sections changed here without an open editor are kept aside, as text
    // recovered when that section opens.
    if (_nota && _nota->contenido() && servidor.contenido()) {
        // Has to happen before _applyNota(), which brings in the server's note; afterwards the
        // changes made here could no longer be found. The section being edited is skipped because
        // its text lives on in the editor. With no editor open, the comparison holds for every
        // code and all changed sections are set aside.
        const std::optional<models::ContenidoNotaDto> referencia = _contenidoReferencia();
        if (referencia)
            for (const QString &codigo : session_note::seccionesCambiadas(*referencia, *_nota->contenido()))
                if (codigo != _seccionEditando)
                    if (const std::optional<QString> cuerpo = session_note::cuerpoDe(*_nota->contenido(), codigo))
                        _textosGuardados.insert(codigo, *cuerpo);
    }
    _applyNota(servidor);
    if (_seccionEditando && servidor.contenido()) {
        // The open editor keeps this therapist's text; "Cancelar" now goes
        // back to the other copy's, which is quoted over the text.
        const QString otra = session_note::cuerpoDe(*servidor.contenido(), *_seccionEditando).value_or(QString());
        _fijarCuerpoInicial(otra);
        NoteTextController *controller = _editores.value(*_seccionEditando);
        // Both texts are compared as trimmed markdown, so a difference in outer blanks alone
        // brings no quote. Without an editor there is nothing to compare and the quote is left out
        // too.
        const bool distinta = controller && ui::deltaToMarkdown(controller->delta()).trimmed() != otra.trimmed();
        // Quoted as read, not as stored: no markdown marks, a photo named.
        const QString leida = session_note::textoLeido(ui::markdownToDelta(otra).plainText()).simplified();
        _avisoSeccion = FalloGuardado{
            QStringLiteral("La nota se recargó con lo que se guardó en la otra copia. Tu texto sigue acá: «Guardar» "
                           "lo aplica sobre la nota recargada y «Cancelar» lo descarta."),
            distinta ? QStringLiteral("En la otra copia esta sección dice: ")
                           + (leida.isEmpty() ? QStringLiteral("(vacía)") : leida)
                     : QString()};
    }
    notifyListeners();
    emit sectionsChanged();
}

// ---- Text kept when the session ends --------------------------------------------------------

void SessionNoteViewModel::_conservarAlTerminarSesion(const QString &cuenta)
{
    // The account comes as a parameter and names whose text this is; with an empty one there is
    // nobody to keep it for.
    if (!_sesionId || !_s.sinGuardar || cuenta.isEmpty())
        return;
    QHash<QString, QString> textos;
    // Texts set aside earlier are carried over only if they were read for this same account, so
    // one person's text is not stored under another's.
    if (_cuentaTextos == cuenta)
        textos = _textosGuardados;
    // Sections changed here and not saved yet (a pending autosave, a save
    // that failed), then the open editor's text.
    if (_nota && _nota->contenido()) {
        const std::optional<models::ContenidoNotaDto> referencia = _contenidoReferencia();
        const QSet<QString> cambiadas = referencia ? session_note::seccionesCambiadas(*referencia, *_nota->contenido())
                                                   : QSet<QString>();
        for (const QString &codigo : cambiadas)
            if (const std::optional<QString> cuerpo = session_note::cuerpoDe(*_nota->contenido(), codigo))
                textos.insert(codigo, *cuerpo);
    }
    // Inserting replaces an earlier entry with the same code, so the order of these steps is the
    // priority: texts set aside, then changes in the note, then the open editor, which holds the
    // latest words.
    if (edicionConCambios())
        textos.insert(*_seccionEditando, ui::deltaToMarkdown(_editores.value(*_seccionEditando)->delta()));
    // With nothing to keep, neither the store nor the pending autosave is touched.
    if (textos.isEmpty())
        return;
    // Nothing more goes out with the session that ends.
    _saveDebounce.cancel();
    core::spawn(_s.sinGuardar->guardar(cuenta, *_sesionId, textos), "SessionNoteViewModel.conservarTexto");
}

core::Task<> SessionNoteViewModel::_cargarTextosGuardados()
{
    if (!_sesionId || !_s.sinGuardar || !_s.auth)
        co_return;
    const std::optional<QString> cuenta = _s.auth->userId();
    if (!cuenta)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    const QHash<QString, QString> textos = co_await _s.sinGuardar->leer(*cuenta, *_sesionId);
    if (!alive)
        co_return;
    // Noted together with the texts, so that a later write goes to the account they were read
    // from, even if another one has signed in.
    _cuentaTextos = cuenta;
    // A text already in memory wins over the stored one, since it may have been set aside while
    // the read was under way.
    for (auto it = textos.cbegin(); it != textos.cend(); ++it)
        if (!_textosGuardados.contains(it.key()))
            _textosGuardados.insert(it.key(), it.value());
    notifyListeners();
}

void SessionNoteViewModel::_olvidarTextoGuardado(const QString &codigo)
{
    // A code that was not held changes nothing, so no write is made.
    if (!_textosGuardados.remove(codigo))
        return;
    // The whole remaining map is written: forgetting A out of A and B stores only B. If no account
    // was recorded, the text is dropped from memory alone.
    if (_cuentaTextos && _sesionId && _s.sinGuardar)
        core::spawn(_s.sinGuardar->guardar(*_cuentaTextos, *_sesionId, _textosGuardados),
                    "SessionNoteViewModel.olvidarTexto");
}

QStringList SessionNoteViewModel::seccionesRecuperadas() const
{
    QStringList titulos;
    // Recovered text belongs to the current note, so none is announced while an older version is
    // on screen.
    if (_versionVista)
        return titulos;
    for (const ui::NoteSection &section : sections()) {
        // Only sections on screen are looked up. The open one is left out, and so is a text that
        // matches the section apart from outer blanks, as there is nothing left to recover.
        const auto guardado = _textosGuardados.constFind(section.codigo);
        if (guardado != _textosGuardados.cend() && section.codigo != _seccionEditando
            && guardado->trimmed() != section.cuerpo.trimmed())
            titulos << section.titulo;
    }
    return titulos;
}
