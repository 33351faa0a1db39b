/*
 * Drives what can be done with a finished or running session note: looking at an older version,
 * generating it again, approving it and deleting its session. Coroutines that touch the model
 * after an await take an alive guard first and leave once it reports the model gone. A request
 * that got no answer is treated apart from one that was refused: the note is read back to learn
 * what the server did. _regeneracionSinRespuesta and _eliminacionIncierta carry that doubt from
 * one attempt to the next. Raising _loadEpoch makes loads sent earlier stale, and _hubEventCount
 * tells whether live events overtook an answer.
 */
#include "ui/views/notes/session_note/session_note_view_model.h"

#include "ui/views/notes/session_note/session_note_rules.h"

#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/http_failure.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "models/shared/paciente_lista_dto.h"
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
// ---- Versions -------------------------------------------------------------------------------------

core::Task<QList<models::NotaVersionDto>> SessionNoteViewModel::versiones()
{
    if (!_sesionId || !_s.sesiones)
        co_return QList<models::NotaVersionDto>();
    // The id is copied into the coroutine, so the request does not depend on the member while it
    // is suspended.
    const QString sesion = *_sesionId;
    // A failure is the sheet's to show: an empty list would read as a note
    // without earlier versions.
    const QList<models::NotaVersionDto> list = co_await _s.sesiones->versionesNota(sesion);
    co_return list;
}

// Selects the version to show; nullopt leaves none selected. Editing is given up first, so that no
// editor opened on one text stays over another, and the tab and scroll offset return to the start.
// The controllers are synced after these members are set and before listeners hear of the change.
void SessionNoteViewModel::verVersion(std::optional<models::NotaVersionDto> version)
{
    _versionVista = std::move(version);
    _editandoTodo = false;
    _seccionEditando.reset();
    _fijarCuerpoInicial(std::nullopt);
    _selectedTab = 0;
    _notesOffset = 0;
    _syncControllers();
    notifyListeners();
    emit sectionsChanged();
}

// ---- Templates and regeneration -------------------------------------------------------------------

core::Task<> SessionNoteViewModel::aplicarEleccionPlantilla(models::PlantillaNotaPickerResult result)
{
    const core::AliveToken::Guard alive = aliveGuard();
    // A result that asks to manage marcos or templates starts no regeneration. The matching screen
    // is opened, marcos first if both are set, and the templates are loaded again afterwards
    // because they may have been changed there.
    if (result.gestionarMarcos || result.gestionarPlantillas) {
        if (result.gestionarMarcos)
            co_await openMarcos();
        else
            co_await openPlantillas();
        if (!alive)
            co_return;
        co_await loadPlantillas();
        co_return;
    }
    // The choice is stored on the patient before the regeneration starts. A failed store does not
    // throw out of guardarPlantillaDelPaciente, so the regeneration goes ahead either way.
    if (result.siempre) {
        co_await guardarPlantillaDelPaciente(result.enfoqueTerapeutico, result.estiloNota, result.marcoTerapeuticoId,
                                             result.plantillaNotaId);
        if (!alive)
            co_return;
    }
    Regenerar options;
    // Without an approach in the result the model's current one is passed on; regenerar leaves it
    // out again when a marco is chosen.
    options.enfoqueTerapeutico = result.enfoqueTerapeutico.value_or(_enfoqueTerapeutico);
    options.estiloNota = result.estiloNota;
    options.indicaciones = result.indicaciones;
    options.marcoTerapeuticoId = result.marcoTerapeuticoId;
    options.plantillaNotaId = result.plantillaNotaId;
    options.profundo = result.profundo;
    co_await regenerar(options);
}

// Stores the choice on the patient and then copies the server's answer, not the values sent, into
// the model's patient fields. In each pair the id wins: a template replaces the style and a marco
// replaces the approach.
core::Task<> SessionNoteViewModel::guardarPlantillaDelPaciente(std::optional<int> enfoque, std::optional<int> estilo,
                                                              std::optional<QString> marcoId,
                                                              std::optional<QString> plantillaId)
{
    if (!_pacienteId || !_s.pacientes)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    PacienteUpdate update;
    if (!plantillaId)
        update.estiloNota = estilo;
    update.plantillaNotaId = plantillaId;
    // Having no template is sent as an explicit clearing, beside the style if there is one.
    update.limpiarPlantilla = !plantillaId;
    update.marcoTerapeuticoId = marcoId;
    if (!marcoId)
        update.enfoqueTerapeutico = enfoque;
    // Cleared only when neither is given. With no marco and approach 2, the 2 is sent and this
    // stays false; with a marco, only the marco is sent.
    update.limpiarEnfoque = !marcoId && !enfoque;
    const QString id = *_pacienteId;
    // The fields change only after the server took the update; on a failure they keep their
    // earlier values.
    try {
        const models::PacienteListaDto paciente = co_await _s.pacientes->update(id, update);
        if (!alive)
            co_return;
        _estiloPaciente = int(paciente.estiloNota());
        _plantillaPacienteId = paciente.plantillaNotaId();
        _marcoPacienteId = paciente.marcoTerapeuticoId();
        // No approach is held as 0 in this field.
        _enfoquePaciente = paciente.enfoqueTerapeutico() ? int(*paciente.enfoqueTerapeutico()) : 0;
        notifyListeners();
    } catch (...) {
    }
}

// Common end for a session the server no longer has, reached from regeneration, approval and
// deletion. It replaces any error text set before it.
void SessionNoteViewModel::_marcarSesionEliminada()
{
    _notaEliminada = true;
    _errorLocal = avisoSesionEliminada();
    notifyListeners();
}

// Shows the page as generating at once and then asks the server. An answer is applied, a missing
// answer is looked into by _buscarRegeneracion, and a refusal ends with the note read again from
// the server.
core::Task<> SessionNoteViewModel::regenerar(Regenerar options)
{
    // _buscandoRegeneracion keeps a second call out while a first one is still reading the note
    // below.
    if (!_sesionId || !canRegenerate() || !_s.sesiones || _buscandoRegeneracion)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    // One asked for before got no answer and may have begun since: the note
    // is read first, and a regeneration is asked for only while the note
    // shows none.
    if (_regeneracionSinRespuesta) {
        _buscandoRegeneracion = true;
        notifyListeners();
        // The present count is passed, so only events that arrive during this read count as a sign
        // that the earlier request began.
        const Busqueda encontrada = co_await _buscarRegeneracion(_hubEventCount);
        if (!alive)
            co_return;
        _buscandoRegeneracion = false;
        notifyListeners();
        // Only a note that was read and shows no regeneration lets a new one be asked for.
        // canRegenerate() is asked again because the read may have put another note in place.
        if (encontrada != Busqueda::noEmpezada || !canRegenerate())
            co_return;
    }
    // Kept before _nota is overwritten below: _buscarRegeneracion compares the server's note with
    // it and shows it again when the server cannot be read.
    const std::optional<models::NotaClinicaDto> antes = _nota;
    ++_loadEpoch;
    _regenerating = true;
    _errorLocal.reset();
    // State 0 is shown before the server has said anything; a session without a note gets a
    // placeholder to carry it.
    _nota = _nota.value_or(_placeholder()).withEstado(0);
    _etapas = models::EtapasNotaDto();
    // With an older version still selected the page would not be on the note being generated.
    _versionVista.reset();
    _razonamiento.clear();
    _razonamientoPasos = {};
    _seccionesParciales = {};
    _generacionDesdeMs = nowMs();
    _etapaEnCurso = QStringLiteral("correcciones");
    _correccionesAplicadas.reset();
    _correccionesSugeridas.reset();
    _syncThinkingTick();
    notifyListeners();

    // The hub is started before the request goes out, so that events of a quick generation are not
    // missed.
    co_await _startRealtime();
    if (!alive)
        co_return;
    // Taken between connecting and asking: a different count later means events came in while the
    // request was out.
    const int eventsBefore = _hubEventCount;
    SesionesApiService::Regeneracion body;
    // A marco stands in for the approach and a template for the style, the same precedence as in
    // guardarPlantillaDelPaciente.
    if (!options.marcoTerapeuticoId)
        body.enfoqueTerapeutico = options.enfoqueTerapeutico;
    if (!options.plantillaNotaId)
        body.estiloNota = options.estiloNota;
    body.plantillaNotaId = options.plantillaNotaId;
    body.marcoTerapeuticoId = options.marcoTerapeuticoId;
    body.indicaciones = options.indicaciones;
    body.profundo = options.profundo;
    const QString id = *_sesionId;
    // The failure is carried out of the handler because C++ does not allow co_await inside a catch
    // block, and the handling below awaits.
    std::exception_ptr failure;
    try {
        const models::NotaClinicaDto answer = co_await _s.sesiones->regenerarNota(id, body);
        if (!alive)
            co_return;
        _regeneracionSinRespuesta.reset();
        // A load sent before this answer (the hub binding's, while the
        // regeneration was being asked for) carries the note from before it:
        // its answer must not replace this one.
        ++_loadEpoch;
        // Events that arrived meanwhile may be newer than this answer. If the count went from 4 to
        // 6, only the style and approach are taken from it and the note built from the events
        // stays.
        if (_hubEventCount == eventsBefore) {
            _applyNota(answer);
        } else {
            _estiloNota = answer.estiloNota();
            _enfoqueTerapeutico = answer.enfoqueTerapeutico();
        }
        if (_nota && _nota->contenido() && session_note::isFinal(_nota->estado())) {
            co_await _stopRealtime();
            if (!alive)
                co_return;
        }
        _syncThinkingTick();
        _syncNotaPoll();
        notifyListeners();
        _regenerating = false;
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // Not found is an answer in itself, so it goes on to the refusal path even where the outcome
    // would count as unknown.
    if (ApiService::isUnknownOutcome(failure) && !session_note::esNoEncontrado(failure)) {
        // No answer: the server may have begun it. The note tells, and the
        // options stay for asking again while it does not show it.
        _regeneracionSinRespuesta = RegeneracionSinRespuesta{options, antes, ApiService::unknownOutcomeCause(failure)};
        co_await _buscarRegeneracion(eventsBefore);
        co_return;
    }
    // Refused: nothing began. One asked for before without an answer (kept
    // with its options) is still not known.
    _regenerating = false;
    _generacionDesdeMs.reset();
    _etapas = models::EtapasNotaDto();
    bool requestError = false;
    try {
        // Rethrown only to learn its type: an HttpFailure gives its own message, anything else the
        // fixed text.
        std::rethrow_exception(failure);
    } catch (const core::HttpFailure &) {
        requestError = true;
    } catch (...) {
    }
    _errorLocal = requestError ? ApiService::messageFrom(failure) : QStringLiteral("No se pudo generar la nota.");
    // Gone from the server: trying again cannot work, and the page says why.
    const bool gone = session_note::esNoEncontrado(failure);
    if (gone)
        _marcarSesionEliminada();
    // Nothing is being generated, so there are no events to wait for.
    co_await _stopRealtime();
    if (!alive)
        co_return;
    try {
        // The state 0 set at the start has to go, so the note is fetched afresh. If it is absent,
        // unreadable or its session is gone, the note is emptied together with its reasoning and
        // partial sections.
        const std::optional<models::NotaClinicaDto> nota = co_await _s.sesiones->getNota(id);
        if (!alive)
            co_return;
        if (nota && !gone) {
            _applyNota(*nota);
        } else {
            _nota.reset();
            _razonamiento.clear();
            _razonamientoPasos = {};
            _seccionesParciales = {};
        }
    } catch (...) {
        if (!alive)
            co_return;
        _nota.reset();
        _razonamiento.clear();
        _razonamientoPasos = {};
        _seccionesParciales = {};
    }
    _notaCargada = true;
    _syncThinkingTick();
    notifyListeners();
}

// Repeats the unanswered request with the same options. It does not risk a second generation by
// itself, since regenerar reads the note first and stops if the earlier one began.
core::Task<> SessionNoteViewModel::reintentarRegeneracion()
{
    if (!_regeneracionSinRespuesta)
        co_return;
    // A copy, because regenerar resets _regeneracionSinRespuesta when it finds that the earlier
    // request began.
    const Regenerar opciones = _regeneracionSinRespuesta->opciones;
    co_await regenerar(opciones);
}

// Finds out whether an unanswered regeneration began. Both _sesionId and _regeneracionSinRespuesta
// must be set, as they are read without a check. It returns empezada when there is a sign of it,
// noEmpezada when the read went through without one, and sinLeer when the note could not be read
// or the model is gone.
core::Task<SessionNoteViewModel::Busqueda> SessionNoteViewModel::_buscarRegeneracion(int eventosAntes)
{
    const core::AliveToken::Guard alive = aliveGuard();
    const QString id = *_sesionId;
    // Taken before the read, since the member they come from is reset on two of the paths below.
    const std::optional<models::NotaClinicaDto> antes = _regeneracionSinRespuesta->antes;
    const QString causa = _regeneracionSinRespuesta->causa;
    std::optional<models::NotaClinicaDto> nota;
    std::exception_ptr failure;
    try {
        nota = co_await _s.sesiones->getNota(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return Busqueda::sinLeer;
    _regenerating = false;
    // A poll's load sent before this read brings nothing newer.
    ++_loadEpoch;
    // The hub told of this session since it was asked for: it began.
    const bool porEventos = _hubEventCount != eventosAntes;
    // Either sign is enough. If the count moved from 4 to 5 the regeneration began, even when the
    // read itself failed.
    if (porEventos || (!failure && nota && session_note::regeneracionEmpezada(antes, *nota))) {
        // Begun or done: followed as one that answered, and nothing failed.
        _regeneracionSinRespuesta.reset();
        _errorLocal.reset();
        // When events came, the model already holds what they brought, and the note read here
        // could be older.
        if (!porEventos)
            _applyNota(*nota);
        // A final note with suggestions still pending has more to come, so the hub stays on for
        // it.
        if (_nota && _nota->contenido() && session_note::isFinal(_nota->estado()) && !_nota->sugerenciasPendientes())
            co_await _stopRealtime();
        else
            co_await _startRealtime();
        if (!alive)
            co_return Busqueda::empezada;
        _notaCargada = true;
        _syncThinkingTick();
        _syncNotaPoll();
        notifyListeners();
        co_return Busqueda::empezada;
    }
    const bool gone = failure && session_note::esNoEncontrado(failure);
    // The note as the server has it, or as it was when it could not be read.
    const std::optional<models::NotaClinicaDto> enPantalla = failure ? antes : nota;
    _generacionDesdeMs.reset();
    _etapas = models::EtapasNotaDto();
    // A note without an id is not put back on screen; the page is then left without a note and
    // without partial texts.
    if (enPantalla && !gone && !enPantalla->id().isEmpty()) {
        _applyNota(*enPantalla);
    } else {
        _nota.reset();
        _razonamiento.clear();
        _razonamientoPasos = {};
        _seccionesParciales = {};
    }
    if (gone) {
        _regeneracionSinRespuesta.reset();
        _marcarSesionEliminada();
    } else {
        // The unanswered request is kept on this path, so reintentarRegeneracion can still use its
        // options.
        _errorLocal = failure ? errorRegeneracionSinLeer(causa) : errorRegeneracionSinRespuesta(causa);
    }
    co_await _stopRealtime();
    if (!alive)
        co_return Busqueda::sinLeer;
    _notaCargada = true;
    _syncThinkingTick();
    notifyListeners();
    // A session found gone also ends as sinLeer, because failure is set, and so regenerar asks for
    // nothing more.
    co_return failure ? Busqueda::sinLeer : Busqueda::noEmpezada;
}

// ---- Approval, deletion, other screens -----------------------------------------------------------

core::Task<> SessionNoteViewModel::approveAndSave()
{
    // Saves, approves and then leaves the page, each step only after the one before went through.
    // A note in a state other than 3 skips the first two and just leaves.
    if (!sesionDisponible() || !_s.sesiones)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    // Unsaved text goes first: the open editor's and a pending autosave. Only
    // once that save went through is the note approved.
    if (_nota && _nota->estado() == 3) {
        const bool editorOpen = _seccionEditando && _editores.value(*_seccionEditando);
        if (editorOpen) {
            const QString codigo = *_seccionEditando;
            // The editor's text has to be in the note's body before _save() runs, or the save
            // would miss what is on screen.
            _escribirCuerpo(codigo, ui::deltaToMarkdown(_editores.value(codigo)->delta()));
        }
        // Each of these means text the server may not have yet: an open editor, an autosave still
        // waiting, or a save still running.
        if (editorOpen || _saveDebounce.isActive() || (_saveChain && !_saveChain->isSettled())) {
            // The save below takes the place of the waiting autosave, which would otherwise send
            // another one later.
            _saveDebounce.cancel();
            const bool saved = co_await _save();
            if (!alive)
                co_return;
            if (!saved) {
                // Another copy saved the note meanwhile: the therapist chooses
                // first, and approves again once it is settled. A session
                // found gone says so on the page already.
                if (_conflicto)
                    co_await _preguntarConflicto();
                co_return;
            }
            // Closed only after a save that went through; after a failed one the editor stays open
            // with its text.
            if (editorOpen) {
                _cerrarEditor();
                emit sectionsChanged();
            }
        }
        const QString id = *_sesionId;
        try {
            const models::NotaClinicaDto nota = co_await _s.sesiones->aprobarNota(id);
            if (!alive)
                co_return;
            _nota = nota;
            _base = nota.contenido();
            notifyListeners();
        } catch (...) {
            // Any other failure ends the approval here, as it was; a session
            // gone from the server is said, and its actions withheld.
            const std::exception_ptr failure = std::current_exception();
            if (alive && session_note::esNoEncontrado(failure))
                _marcarSesionEliminada();
            co_return;
        }
    }
    if (!_s.navigation)
        co_return;
    // Without a patient there is no detail page to go to, so the patient list is shown. Both ways
    // clear the stack, so going back does not return to this note.
    if (!_pacienteId) {
        _s.navigation->clearStackAndShow(QStringLiteral("/patients-view"),
                                         QVariant::fromValue(PatientsViewArguments()));
    } else {
        PatientDetailViewArguments::Fields f;
        f.pacienteId = _pacienteId;
        f.seccionInicial = 0;
        _s.navigation->clearStackAndShow(QStringLiteral("/patient-detail-view"),
                                         QVariant::fromValue(PatientDetailViewArguments(f)));
    }
}

core::Task<> SessionNoteViewModel::eliminarSesion()
{
    if (!sesionDisponible() || !_s.dialogs || !_s.sesiones)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    core::DialogRequest request;
    request.title = QStringLiteral("Eliminar sesión");
    request.description =
        QStringLiteral("Se eliminarán la transcripción y las notas de esta sesión. Esta acción no se puede deshacer.");
    request.mainButtonTitle = QStringLiteral("Eliminar");
    request.secondaryButtonTitle = QStringLiteral("Cancelar");
    // The session and its notes go for good: the answer that does it is red.
    request.customData.insert(QStringLiteral("mainButtonDanger"), true);
    const std::optional<core::DialogResponse> answer = co_await askOnPage(*_s.dialogs, request);
    // A dialog closed without an answer counts as a refusal. busy is tested after the dialog
    // because a deletion may have started while it was open.
    if (!alive || !answer || !answer->confirmed || busy(busyDelete()))
        co_return;
    setBusyFor(busyDelete(), true);
    const QString id = *_sesionId;
    bool ok = true;
    bool gone = false;
    std::exception_ptr failure;
    try {
        co_await _s.sesiones->del(id);
    } catch (...) {
        ok = false;
        failure = std::current_exception();
        gone = session_note::esNoEncontrado(failure);
    }
    if (!alive)
        co_return;
    // Three values: true when the server still has the session, false when it is gone, empty when
    // that could not be learned.
    std::optional<bool> sigue;
    if (failure && ApiService::isUnknownOutcome(failure)) {
        // No answer: it may be deleted. Whether the server still has it tells.
        try {
            co_await _s.sesiones->getNota(id);
            sigue = true;
        } catch (...) {
            if (session_note::esNoEncontrado(std::current_exception()))
                sigue = false;
        }
        if (!alive)
            co_return;
        // Gone now: this deletion did it.
        ok = sigue == false;
        // Only a confirmed absence made ok true, since an empty sigue does not equal false.
        // Otherwise the doubt is remembered, and a not found on the next attempt is read as this
        // deletion having worked.
        _eliminacionIncierta = !ok;
    } else if (gone && _eliminacionIncierta) {
        // Asked again after one that got no answer: that one deleted it.
        ok = true;
        gone = false;
    }
    // Cleared before the exits below, so that none of them leaves the page busy.
    setBusyFor(busyDelete(), false);
    // Already gone (deleted from another window): "Intentá de nuevo" would
    // be untrue; the page says what happened.
    if (gone) {
        _marcarSesionEliminada();
        co_return;
    }
    if (ok) {
        if (_s.navigation)
            _s.navigation->backFrom(this, QVariant(true));
        co_return;
    }
    core::DialogRequest notice;
    if (failure && ApiService::isUnknownOutcome(failure)) {
        const QString causa = ApiService::unknownOutcomeCause(failure);
        notice.title = QStringLiteral("Sin respuesta del servidor");
        // The test is for a value, not for true: false already ended as a success above, so here
        // sigue is either true (still there) or empty (could not be read).
        notice.description = sigue ? eliminacionSinRespuestaText(causa) : eliminacionSinLeerText(causa);
    } else {
        notice.title = QStringLiteral("No se pudo eliminar");
        notice.description = QStringLiteral("Intentá de nuevo.");
    }
    co_await askOnPage(*_s.dialogs, notice);
}

// Awaited by aplicarEleccionPlantilla, which loads the templates again once this finishes.
core::Task<> SessionNoteViewModel::openPlantillas()
{
    if (!_s.navigation)
        co_return;
    NavigatorStateExtension nav(*_s.navigation);
    co_await nav.navigateToPlantillasNotaView();
}

core::Task<> SessionNoteViewModel::openMarcos()
{
    if (!_s.navigation)
        co_return;
    NavigatorStateExtension nav(*_s.navigation);
    co_await nav.navigateToMarcosTerapeuticosView();
}
