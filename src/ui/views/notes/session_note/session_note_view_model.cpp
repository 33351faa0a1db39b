/*
 * Runs the note page from opening to disposal: it loads the session, patient and therapist
 * details, polls the transcription state, then fetches the note and copies it into the fields the
 * layouts read. Control goes from watchTranscription() through _refresh(), repeated by a timer, to
 * _bindNota(), _loadNota() and _applyNota(), and listeners are notified as results arrive. Flags
 * such as _sesionCargada, _estadoCargado and _notaBound record how far the page has got, and
 * recargar() picks its work from them. The loads are coroutines that can outlive the page, so one
 * that goes on using the object after a wait tests an alive guard first. dispose() may be called
 * more than once and ends timers, listeners and the hub membership.
 */
#include "ui/views/notes/session_note/session_note_view_model.h"
#include "text/spanish_count.h"

#include "ui/views/notes/session_note/session_note_rules.h"

#include "core/app_time.h"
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
#include "services/notes/secciones_sin_guardar_store.h"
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
// Services are looked up one by one and the loads below test for null before using theirs, so the
// page can run with only some of them registered. The editing services are gathered by their own
// fromLocator().
SessionNoteViewModel::Services SessionNoteViewModel::Services::fromLocator()
{
    Services s;
    s.sesiones = session_note::fromLocatorOrNull<SesionesApiService>();
    s.hub = session_note::fromLocatorOrNull<NotasHubService>();
    s.watcher = session_note::fromLocatorOrNull<NotaGeneracionWatcherService>();
    s.queue = session_note::fromLocatorOrNull<TramoUploadQueueService>();
    s.pacientes = session_note::fromLocatorOrNull<PacientesApiService>();
    s.auth = session_note::fromLocatorOrNull<AuthService>();
    s.plantillas = session_note::fromLocatorOrNull<PlantillasNotaApiService>();
    s.marcos = session_note::fromLocatorOrNull<MarcosTerapeuticosApiService>();
    s.imagenes = session_note::fromLocatorOrNull<NotaImagenesService>();
    s.sinGuardar = session_note::fromLocatorOrNull<SeccionesSinGuardarStore>();
    s.scheduler = session_note::fromLocatorOrNull<core::Scheduler>();
    s.clock = session_note::fromLocatorOrNull<core::Clock>();
    s.navigation = session_note::fromLocatorOrNull<core::NavigationService>();
    s.dialogs = session_note::fromLocatorOrNull<core::DialogService>();
    s.desktopDialogs = session_note::fromLocatorOrNull<DesktopDialogService>();
    s.currentRoute = session_note::fromLocatorOrNull<CurrentRouteService>();
    s.editing = NotaGeneralEditing::fromLocator();
    return s;
}

SessionNoteViewModel::SessionNoteViewModel(std::optional<QString> sesionId, QObject *parent)
    : SessionNoteViewModel(std::move(sesionId), Services::fromLocator(), parent)
{
}

// With no usable session id the object is still valid but idle: it gets a scheduler and an editing
// helper, and no leave guard or session-ending listener.
SessionNoteViewModel::SessionNoteViewModel(std::optional<QString> sesionId, Services services, QObject *parent)
    : core::BaseViewModel(parent), _sesionId(session_note::nonBlank(sesionId)), _s(services)
{
    // _seguirTranscripcion() uses the scheduler without testing it, so a missing one is replaced
    // here.
    if (!_s.scheduler)
        _s.scheduler = &core::defaultScheduler();
    // Created before the early return below because editing() dereferences it whether or not there
    // is a session.
    _editing = new NotaGeneralEditing(*this, _s.editing, this);
    // _transcribing starts as true in the header; without a session nothing would ever turn it
    // off, so it is cleared here.
    if (!_sesionId) {
        _transcribing = false;
        return;
    }
    if (_s.queue)
        core::spawn(_s.queue->recoverPendingSessions(), "SessionNoteViewModel.recoverPendingSessions");
    if (_s.currentRoute) {
        QPointer<SessionNoteViewModel> self(this);
        // Each call makes its own coroutine; the guard only holds a pointer.
        _removeLeaveGuard = _s.currentRoute->addLeaveGuard(this, [self]() -> core::Task<bool> {
            // The guard can be called when the page is already gone; leaveAllowed() then answers
            // in its place.
            return self ? self->puedeSalir() : session_note::leaveAllowed();
        });
    }
    if (_s.auth) {
        QPointer<SessionNoteViewModel> self(this);
        // Told while the ending session's tokens are still held: the text
        // typed here is kept for that account before the page goes.
        _sessionEndingListener = _s.auth->addSessionEndingListener(
            [self](AuthService::SessionEnd, const QString &cuenta) {
                if (self)
                    self->_conservarAlTerminarSesion(cuenta);
            });
    }
}

SessionNoteViewModel::~SessionNoteViewModel()
{
    // Usually the second call, since SessionNoteView disposes of the model in its own destructor;
    // the _disposed flag keeps the teardown from running twice.
    dispose();
}

qint64 SessionNoteViewModel::nowMs() const
{
    // An injected clock wins over the application's, which lets a caller control the time.
    return (_s.clock ? *_s.clock : core::appClock()).nowUtcMs();
}

void SessionNoteViewModel::notaSnackbar(const QString &message)
{
    tellOnPage(message);
}

// ---- Start-up ----------------------------------------------------------------------------

void SessionNoteViewModel::watchTranscription()
{
    // Once the page has a session, three detail loads start side by side and none waits for
    // another. The timer is armed before the first _refresh(), so that call's outcome can cancel
    // it: on states 3 and 4, or on a first failure.
    if (!_sesionId || _disposed)
        return;
    core::spawn(_loadSesion(), "SessionNoteViewModel._loadSesion");
    core::spawn(_loadTerapeuta(), "SessionNoteViewModel._loadTerapeuta");
    core::spawn(_cargarTextosGuardados(), "SessionNoteViewModel._cargarTextosGuardados");
    _seguirTranscripcion();
    core::spawn(_refresh(), "SessionNoteViewModel._refresh");
}

void SessionNoteViewModel::_seguirTranscripcion()
{
    // Safe to call after every poll: an active timer is left as it is, so ticks never double up. A
    // timer cancelled by a failed first load is started again here once a state arrives.
    if (_disposed || !_transcribing || _transcriptionTimer.isActive())
        return;
    _transcriptionTimer = _s.scheduler->every(transcriptionPollMs, [this] {
        core::spawn(_refresh(), "SessionNoteViewModel._refresh");
    });
}

void SessionNoteViewModel::_cargarDetallesFaltantes()
{
    // Each flag is set only by a load that succeeded, so what failed is asked for again and the
    // rest is left alone. The patient is an else branch because _loadSesion() itself ends by
    // loading the patient; asking for both would send that request twice.
    if (!_sesionId || _disposed)
        return;
    if (!_sesionCargada)
        core::spawn(_loadSesion(), "SessionNoteViewModel._loadSesion");
    else if (_pacienteId && !_pacienteCargado)
        core::spawn(_loadPlantillaPaciente(), "SessionNoteViewModel._loadPlantillaPaciente");
    if (!_terapeutaCargado)
        core::spawn(_loadTerapeuta(), "SessionNoteViewModel._loadTerapeuta");
    if (!_listasCargadas)
        core::spawn(loadPlantillas(), "SessionNoteViewModel.loadPlantillas");
}

core::Task<> SessionNoteViewModel::loadPlantillas()
{
    // Both lists count as one load: _listasCargadas is set only after the second arrives. If that
    // one fails, the first stays stored without a notification, and recargar() asks for both
    // again.
    if (!_s.plantillas || !_s.marcos || _disposed)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    try {
        models::PlantillasNotaResumenDto plantillas = co_await _s.plantillas->list();
        if (!alive)
            co_return;
        _plantillas = plantillas;
        models::MarcosTerapeuticosResumenDto marcos = co_await _s.marcos->list();
        if (!alive)
            co_return;
        _marcos = marcos;
        _listasCargadas = true;
        notifyListeners();
    } catch (...) {
    }
}

core::Task<> SessionNoteViewModel::_loadSesion()
{
    // The caller must have tested _sesionId, which is dereferenced below. A failure is silent:
    // _sesionCargada stays false for recargar() to try again, and the patient, whose id comes from
    // this answer, is not asked for.
    if (!_s.sesiones)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    const QString id = *_sesionId;
    try {
        const models::SesionDto sesion = co_await _s.sesiones->get(id);
        if (!alive)
            co_return;
        _pacienteId = sesion.pacienteId();
        _pacienteNombre = sesion.pacienteNombre();
        _numeroSesion = sesion.numeroSesion();
        _duracionGrabadaSeg = sesion.duracionGrabadaSeg();
        // The transcription state also brings this count and may have answered first; its value is
        // kept.
        if (!_totalTramos)
            _totalTramos = sesion.totalTramos();
        _titulo = session_note::nonBlank(sesion.titulo()).value_or(QStringLiteral("Nota de la sesión"));
        _resumenSesion = _summary(sesion);
        _sesionCargada = true;
        notifyListeners();
    } catch (...) {
        co_return;
    }
    co_await _loadPlantillaPaciente();
}

QString SessionNoteViewModel::_summary(const models::SesionDto &sesion) const
{
    // Parts that are missing are left out before joining, so a session with only a duration gives
    // just that text, with no stray separator.
    QStringList parts;
    if (sesion.pacienteNombre() && !sesion.pacienteNombre()->isEmpty())
        parts.append(*sesion.pacienteNombre());
    // The end of the recording stands in only when there is no start at all. A start that is
    // present but invalid does not fall back to it; the date is then left out.
    const std::optional<QDateTime> inicio =
        sesion.grabacionIniciadaEn() ? sesion.grabacionIniciadaEn() : sesion.grabacionFinalizadaEn();
    if (inicio && inicio->isValid())
        parts.append(session_note::fechaHora(*inicio));
    // Rounded as the pending-recordings card rounds it: one recording, one length.
    if (const std::optional<QString> minutes = spanish_count::recordedMinutes(sesion.duracionGrabadaSeg()))
        parts.append(*minutes);
    return parts.join(QStringLiteral(" · "));
}

core::Task<> SessionNoteViewModel::_loadPlantillaPaciente()
{
    // Brings the patient's own template, style and framework, kept apart from the note's. A
    // failure leaves _pacienteCargado false, so the next recargar() asks again.
    if (!_pacienteId || !_s.pacientes)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    const QString id = *_pacienteId;
    try {
        const models::PacienteListaDto paciente = co_await _s.pacientes->get(id);
        if (!alive)
            co_return;
        _estiloPaciente = int(paciente.estiloNota());
        _plantillaPacienteId = paciente.plantillaNotaId();
        _marcoPacienteId = paciente.marcoTerapeuticoId();
        // A patient without a therapeutic approach is stored as 0, the same value the field starts
        // with.
        _enfoquePaciente = paciente.enfoqueTerapeutico() ? int(*paciente.enfoqueTerapeutico()) : 0;
        _pacienteCargado = true;
        notifyListeners();
    } catch (...) {
    }
}

core::Task<> SessionNoteViewModel::_loadTerapeuta()
{
    if (!_s.auth)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    try {
        const models::UserProfileDto profile = co_await _s.auth->myProfile();
        // The object can be disposed of and still be alive until it is deleted, so both conditions
        // are tested.
        if (!alive || _disposed)
            co_return;
        // A blank name is stored as none but still counts as loaded, so it is not asked for again.
        _terapeutaNombre = session_note::nonBlank(profile.name());
        _terapeutaCargado = true;
        notifyListeners();
    } catch (...) {
    }
}

// ---- Transcription and note loads ----------------------------------------------------------

core::Task<> SessionNoteViewModel::_refresh()
{
    // Called by the timer and by recargar(). While one request is out, _estadoEnCurso turns the
    // other calls into no-ops.
    if (!_sesionId || !_s.sesiones || _disposed || _estadoEnCurso)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    const QString id = *_sesionId;
    models::EstadoTranscripcionDto status;
    std::exception_ptr failure;
    _estadoEnCurso = true;
    try {
        status = co_await _s.sesiones->estado(id);
    } catch (...) {
        // The failure is kept and handled after the block so that success and failure both pass
        // through the reset of _estadoEnCurso. If it stayed true, every later poll would return at
        // once.
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    _estadoEnCurso = false;
    if (_disposed)
        co_return;
    if (failure) {
        // Until the page knows how the session stands it has nothing to show:
        // it says why it could not load, with "Reintentar", instead of a
        // placeholder that never ends. The poll waits for the page to be
        // loaded again (F5, "Reintentar", the connection coming back), which
        // also asks again for the session's details. Once known, a poll that
        // fails stays silent and the next one tries again.
        if (!_estadoCargado) {
            _transcriptionTimer.cancel();
            _errorCarga = session_note::textoDeFalloDeCarga(failure);
            // Means the wait is over, not that there is a note: the page can now show _errorCarga
            // in place of the loading state.
            _notaCargada = true;
            // A cancelled request still gives the page its message, but is not recorded as an
            // error under the load key.
            if (!core::isCancelledFailure(failure))
                setErrorFor(loadKey(), failure);
            notifyListeners();
        }
        co_return;
    }
    if (!_estadoCargado) {
        _estadoCargado = true;
        _errorCarga.reset();
        clearErrorFor(loadKey());
    }
    _totalTramos = status.totalTramos();
    // With 3 pieces ready out of 7 this reads "Consolidando... 3/7 tramos"; while the total is
    // unknown it reads "Consolidando... 3/… tramos".
    _transcribingLabel = QStringLiteral("Consolidando... ") + QString::number(status.tramosListos()) + QLatin1Char('/')
                         + (_totalTramos ? QString::number(*_totalTramos) : QStringLiteral("…"))
                         + QStringLiteral(" tramos");
    const int estado = int(status.estado());
    // States 3 and 4 end the polling and move on to the note. Any other state keeps the timer
    // going, or restarts it after a failed first load.
    if (estado == 3 || estado == 4) {
        _transcribing = false;
        _transcriptionTimer.cancel();
        co_await _bindNota();
        if (!alive)
            co_return;
    } else {
        _seguirTranscripcion();
    }
    notifyListeners();
}

core::Task<> SessionNoteViewModel::_bindNota()
{
    // The flag is set before the first wait, so a second caller returns at once and the hub is not
    // joined twice. It is not cleared here when the load fails; recargar() then sees it set and
    // loads the note directly.
    if (_notaBound)
        co_return;
    _notaBound = true;
    const core::AliveToken::Guard alive = aliveGuard();
    co_await _loadNota();
    if (!alive)
        co_return;
    // A finished note with content needs no live updates. Otherwise the hub is joined and the note
    // read a second time, because a change made between the first read and the join would be
    // announced to nobody here.
    if (!_nota || !_nota->contenido() || !session_note::isFinal(_nota->estado())) {
        co_await _startRealtime();
        if (!alive)
            co_return;
        co_await _loadNota();
        if (!alive)
            co_return;
    }
    notifyListeners();
}

core::Task<> SessionNoteViewModel::_loadNota()
{
    if (!_sesionId || !_s.sesiones || _disposed)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    // The epoch and the event count are noted before the request and compared after it. If the
    // count was 4 at the start and is 5 on return, the answer is dropped.
    const int epoch = _loadEpoch;
    const int eventsAtStart = _hubEventCount;
    const QString id = *_sesionId;
    std::optional<models::NotaClinicaDto> nota;
    std::exception_ptr failure;
    try {
        nota = co_await _s.sesiones->getNota(id);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool failed = bool(failure);
    if (!alive)
        co_return;
    // These tests come before the failure is looked at, so an outdated request can neither replace
    // the note nor put an error on screen.
    if (_regenerating || _loadEpoch != epoch)
        co_return;
    // A load that started before a hub event of this session answers with an
    // older state than the event already brought: drop it.
    if (_hubEventCount != eventsAtStart)
        co_return;
    if (failed) {
        // A note already on screen stays; without one the page says the load
        // failed, never that the session has no note.
        _falloUltimaCarga = session_note::textoDeFalloDeCarga(failure);
        if (!_nota)
            _errorCarga = _falloUltimaCarga;
        _notaCargada = true;
        if (!core::isCancelledFailure(failure))
            setErrorFor(loadKey(), failure);
        notifyListeners();
        co_return;
    }
    _errorCarga.reset();
    _errorRecarga.reset();
    _falloUltimaCarga.reset();
    clearErrorFor(loadKey());
    // An empty answer is not a failure: the errors are cleared, a note already held stays, and
    // _syncNotaPoll() settles the polling.
    if (!nota) {
        _syncNotaPoll();
    } else {
        _applyNota(*nota);
        // Live updates stop only when the note has content, is final and has no suggestions
        // pending. If one of the three is missing, the page keeps following it.
        if (nota->contenido() && session_note::isFinal(nota->estado()) && !nota->sugerenciasPendientes()) {
            co_await _stopRealtime();
            if (!alive)
                co_return;
        } else {
            _syncNotaPoll();
        }
    }
    _notaCargada = true;
    notifyListeners();
}

core::Task<> SessionNoteViewModel::recargar()
{
    if (!_sesionId || _disposed)
        co_return;
    // Whatever the first load could not bring is asked for again with the note.
    _cargarDetallesFaltantes();
    if (_errorCarga) {
        // Back to loading while it is tried again.
        _errorCarga.reset();
        _notaCargada = false;
        notifyListeners();
    }
    // Until the transcript is done and the note bound, the way to the note is through the state
    // request, which calls _bindNota() itself when the state allows.
    if (_transcribing || !_notaBound) {
        co_await _refresh();
        co_return;
    }
    const core::AliveToken::Guard alive = aliveGuard();
    // Cleared first so that a value found after the wait comes from a load that failed meanwhile.
    // A load dropped as outdated leaves it empty and reports nothing.
    _falloUltimaCarga.reset();
    co_await _loadNota();
    if (!alive)
        co_return;
    // Asked for and not done: the note on screen stays, and the page says
    // it could not be brought up to date.
    if (_nota && _falloUltimaCarga) {
        _errorRecarga = _falloUltimaCarga;
        notifyListeners();
    }
}

void SessionNoteViewModel::_applyNota(const models::NotaClinicaDto &nota)
{
    // A note from the server puts the page back on the current version, even if an earlier one was
    // being looked at.
    _versionVista.reset();
    _nota = nota;
    _base = nota.contenido();
    _errorCarga.reset();
    // Only the deletion notice is withdrawn, since the note has just proved to exist; another
    // local error stays. The test needs the old _notaEliminada, so it comes before the reset.
    if (_notaEliminada && _errorLocal == avisoSesionEliminada())
        _errorLocal.reset();
    _notaEliminada = false;
    _estiloNota = nota.estiloNota();
    _plantillaNotaId = nota.plantillaNotaId();
    _plantillaNombre = nota.plantillaNombre();
    _marcoTerapeuticoId = nota.marcoTerapeuticoId();
    _enfoqueTerapeutico = nota.enfoqueTerapeutico();
    _etapas = nota.etapas();
    _seccionesPlantilla = nota.plantilla();
    QHash<QString, QString> urls;
    for (const models::NotaImagenDto &imagen : nota.imagenes())
        if (!imagen.id().isEmpty() && !imagen.url().isEmpty())
            urls.insert(imagen.id(), imagen.url());
    // The map is replaced whole, so images no longer in the note disappear from it.
    _imagenUrls = urls;
    // Steps are preferred, then the plain text. With neither, a note being generated is taken as a
    // fresh start and the old reasoning and partial sections are cleared, while a finished note
    // keeps the reasoning already on screen.
    if (!nota.razonamientoPasos().isEmpty()) {
        _razonamientoPasos = nota.razonamientoPasos();
        _razonamiento = session_note::visibleText(_razonamientoPasos);
    } else if (nota.razonamiento() && !nota.razonamiento()->isEmpty()) {
        _razonamiento = *nota.razonamiento();
    } else if (session_note::isGenerating(nota.estado())) {
        _razonamientoPasos.clear();
        _razonamiento.clear();
        _seccionesParciales.clear();
    }
    if (nota.contenido() && !nota.contenido()->titulo().trimmed().isEmpty())
        _titulo = nota.contenido()->titulo().trimmed();
    if (!session_note::isGenerating(nota.estado()))
        _generacionDesdeMs.reset();
    _syncControllers();
    _syncThinkingTick();
    // Emitted last because SessionNoteView refreshes on it and the layouts read the fields set
    // above.
    emit sectionsChanged();
}

models::NotaClinicaDto SessionNoteViewModel::_placeholder() const
{
    return models::NotaClinicaDto::placeholder(_sesionId.value_or(QString()));
}

// ---- Leaving ------------------------------------------------------------------------------------

core::Task<> SessionNoteViewModel::goBack()
{
    // The back control first closes the open section: typed text asks first.
    if (_seccionEditando) {
        co_await pedirCerrarEdicion();
        co_return;
    }
    // Each call takes one step only. This test comes before the tab's, so a note being written is
    // handed to the watcher from whichever tab is showing.
    if (_nota && session_note::isGenerating(_nota->estado())) {
        co_await salirYAvisar();
        co_return;
    }
    if (_selectedTab != 0) {
        _showNotes();
        co_return;
    }
    if (_s.navigation)
        _s.navigation->backFrom(this);
}

core::Task<> SessionNoteViewModel::salirYAvisar()
{
    const core::AliveToken::Guard alive = aliveGuard();
    if (_sesionId && _s.watcher) {
        // Local copies, so the arguments do not depend on this object's fields during the wait.
        // Going back comes after watch() has finished; without a watcher the page simply goes
        // back.
        const QString id = *_sesionId;
        const std::optional<QString> nombre = _pacienteNombre;
        co_await _s.watcher->watch(id, nombre);
        if (!alive)
            co_return;
    }
    if (_s.navigation)
        _s.navigation->backFrom(this);
}

core::Task<> SessionNoteViewModel::abrirFicha()
{
    if (!_s.navigation)
        co_return;
    // The record opens over this page, so a section typed and not saved
    // would sit out of sight under it while the record offers this very note
    // again, without the text: the therapist decides first, as with any way out.
    if (edicionConCambios()) {
        const core::AliveToken::Guard alive = aliveGuard();
        const bool puede = co_await puedeSalir();
        if (!alive || !puede || !_s.navigation)
            co_return;
    }
    // The entry below the top of the stack is the page underneath: with three entries, index 1. If
    // that is already the patient's record, going back reaches it without opening a second one.
    // Going back is also the answer when the patient is unknown.
    std::optional<QString> previous;
    if (_s.currentRoute) {
        const QStringList stack = _s.currentRoute->stack();
        if (stack.size() >= 2)
            previous = stack[stack.size() - 2];
    }
    if (_pacienteId && previous != QStringLiteral("/patient-detail-view")) {
        NavigatorStateExtension nav(*_s.navigation);
        const std::optional<QString> id = _pacienteId;
        co_await nav.navigateToPatientDetailView(id);
        co_return;
    }
    _s.navigation->backFrom(this);
}

// ---- Disposal ---------------------------------------------------------------------------------------

void SessionNoteViewModel::dispose()
{
    // The guard and the listener are removed before _disposed is tested, and each is emptied once
    // handled, so a repeated call finds nothing left to remove.
    if (_removeLeaveGuard) {
        _removeLeaveGuard();
        _removeLeaveGuard = {};
    }
    // The session service may already be gone (the program or a test tearing
    // down); its listener holds only a guarded pointer to this page.
    if (_sessionEndingListener && _s.auth && core::locator().isCreated<AuthService>()
        && &core::locator().get<AuthService>() == _s.auth)
        _s.auth->removeSessionEndingListener(_sessionEndingListener);
    _sessionEndingListener = 0;
    if (_disposed)
        return;
    // Has to come first: _disposed is still false, the debounce timer is still set and the editors
    // still exist, so text waiting to be saved can be found and sent.
    _sendPendingOnDispose();
    _disposed = true;
    if (_editing) {
        core::spawn(_editing->cancelarDictadoSiActivo(), "SessionNoteViewModel.dictation");
        _editing->disposeNotaGeneral();
    }
    // The transcription timer's callback holds a bare pointer to this object, so it must not fire
    // after disposal.
    _transcriptionTimer.cancel();
    _notaPollTimer.cancel();
    _saveDebounce.cancel();
    _thinkingTimer.cancel();
    _cancelSubscriptions();
    // Read before _realtimeActive is cleared. _notaBound counts too, because it is set before the
    // hub is joined: a page closed in the middle of joining also leaves.
    const bool wasInRoom = _realtimeActive || _notaBound;
    _realtimeActive = false;
    if (_sesionId && _s.hub && wasInRoom) {
        const QString id = *_sesionId;
        core::spawn(_s.hub->leave(id, ownerScreen()), "SessionNoteViewModel.leave");
    }
    // keys() returns a copy of the codes, so dropping a controller may change _editores without
    // disturbing the loop.
    for (const QString &codigo : _editores.keys())
        _dropControlador(codigo);
    // A guarded pointer, null if the controller has already been destroyed.
    if (_controladorLibre)
        _controladorLibre->deleteLater();
    core::BaseViewModel::dispose();
}
