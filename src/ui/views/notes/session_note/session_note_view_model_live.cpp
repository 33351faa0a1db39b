/*
 * Keeps the open session's note current while it is being generated, combining pushed hub events
 * with a repeating reload. Starting subscribes to the hub and joins the session's room; stopping
 * cancels both timers, drops the subscriptions and leaves the room. Each hub event for this
 * session updates the note, its stages, reasoning or partial sections, and then the two sync
 * methods decide from the resulting state whether the reload timer and the elapsed-time tick
 * should run. _realtimeActive gates the event handlers and the reload, so it must be set before
 * events are expected and cleared first when stopping.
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

// Following a note while the AI writes it: the notes hub room, the 5 s
// reload behind it and the generation clock.

// ---- Live updates ------------------------------------------------------------------------------

core::Task<> SessionNoteViewModel::_startRealtime()
{
    if (_realtimeActive || !_sesionId || _disposed)
        co_return;
    // Set before the first suspension, so a second call made while the join is pending returns at
    // the guard above.
    _realtimeActive = true;
    _cancelSubscriptions();
    if (!_s.hub) {
        // With no hub the reload timer is the only source of updates; _realtimeActive stays true
        // because _syncNotaPoll requires it.
        _syncNotaPoll();
        co_return;
    }
    // Subscribing comes before the join, so events that arrive while the join is still pending are
    // handled.
    _hubSubscription = connect(_s.hub, &NotasHubService::events, this,
                               [this](const std::shared_ptr<const NotaHubEvent> &event) { _onHub(event); });
    _connectionSubscription = connect(_s.hub, &NotasHubService::connection, this,
                                      [this](bool connected) { _onConnection(connected); });
    const core::AliveToken::Guard alive = aliveGuard();
    // The id and owner are copied into the coroutine frame, so the join does not depend on members
    // that may change while it is suspended.
    const QString id = *_sesionId;
    const QString owner = ownerScreen();
    bool joined = false;
    try {
        joined = co_await _s.hub->join(id, owner);
    } catch (...) {
        // A failed join is not fatal: it counts as not connected, and the reload started below
        // carries on alone.
        joined = false;
    }
    // The view model may have been destroyed during the await, so no member may be touched before
    // this check.
    if (!alive)
        co_return;
    // _stopRealtime may have run during the join; testing _realtimeActive again keeps a late
    // success from marking a stopped session as connected.
    _realtimeConnected = joined && _realtimeActive;
    _syncNotaPoll();
}

core::Task<> SessionNoteViewModel::_stopRealtime()
{
    const bool hadSubscription = bool(_hubSubscription) || bool(_connectionSubscription);
    // Makes repeated stops harmless: once the flag, subscriptions and reload timer are all
    // cleared, a further call returns without sending another leave.
    if (!_realtimeActive && !hadSubscription && !_notaPollTimer.isActive())
        co_return;
    // All local state is torn down before the await, so nothing here reads a member once leave has
    // suspended.
    _realtimeActive = false;
    _realtimeConnected = false;
    _notaPollTimer.cancel();
    _thinkingTimer.cancel();
    _cancelSubscriptions();
    if (_s.hub && _sesionId) {
        const QString id = *_sesionId;
        const QString owner = ownerScreen();
        co_await _s.hub->leave(id, owner);
    }
}

void SessionNoteViewModel::_cancelSubscriptions()
{
    disconnect(_hubSubscription);
    disconnect(_connectionSubscription);
    _hubSubscription = {};
    _connectionSubscription = {};
}

void SessionNoteViewModel::_onConnection(bool connected)
{
    if (!_sesionId || !_realtimeActive || _disposed)
        return;
    _realtimeConnected = connected;
    // Events sent while the link was down may have been missed, so a fresh load brings the note up
    // to date.
    if (connected)
        core::spawn(_loadNota(), "SessionNoteViewModel._loadNota");
    _syncNotaPoll();
    notifyListeners();
}

void SessionNoteViewModel::_onHub(const std::shared_ptr<const NotaHubEvent> &event)
{
    if (!event || !_sesionId || !_realtimeActive || _disposed)
        return;
    const std::optional<QString> sesion = session_note::sesionOf(*event);
    // Events for another session, or with no session, skip the switch but still reach the sync
    // calls and the notification below.
    if (sesion && *sesion == *_sesionId) {
        ++_hubEventCount;
        switch (event->kind()) {
        case NotaHubEventKind::estado: {
            const auto &e = static_cast<const NotaEstadoEvent &>(*event);
            // A state can arrive before the note has loaded, in which case it is applied to a
            // placeholder.
            _nota = _nota.value_or(_placeholder()).withEstado(e.estado);
            if (e.estado == 1 || e.estado == 2) {
                // An already running clock is kept, so moving from estado 1 to 2 does not restart
                // the elapsed time.
                if (!_generacionDesdeMs)
                    _generacionDesdeMs = nowMs();
                _etapaEnCurso = e.estado == 1 ? QStringLiteral("correcciones") : QStringLiteral("nota");
            }
            break;
        }
        case NotaHubEventKind::etapas: {
            const auto &e = static_cast<const NotaEtapasEvent &>(*event);
            // A different start time means a new run: reasoning and partial sections from the
            // previous one are dropped and the clock restarts from the event's time. The same
            // start time only refreshes the stages.
            if (e.etapas.iniciadaEn() && e.etapas.iniciadaEn() != _etapas.iniciadaEn()) {
                _razonamientoPasos = {};
                _seccionesParciales = {};
                _razonamiento.clear();
                _generacionDesdeMs = e.etapas.iniciadaEn()->toMSecsSinceEpoch();
            }
            _etapas = e.etapas;
            break;
        }
        case NotaHubEventKind::razonamientoPaso: {
            const auto &e = static_cast<const NotaRazonamientoPasoEvent &>(*event);
            // Steps are identified by orden, so a step delivered twice is added once.
            const bool seen = std::any_of(_razonamientoPasos.cbegin(), _razonamientoPasos.cend(),
                                          [&](const models::RazonamientoPasoDto &p) { return p.orden() == e.paso.orden(); });
            // Appending is valid only if the shown text is still the one last joined here. With
            // steps 1 and 2 joined, step 3 adds a newline and its own text; if the text was
            // changed elsewhere, or this is the first step, it is rebuilt from the whole list.
            if (!seen) {
                // The joined text grows by the new step: the earlier ones are
                // not split again on every step.
                const bool joined = _razonamiento == _razonamientoUnido;
                QList<models::RazonamientoPasoDto> pasos = _razonamientoPasos;
                pasos.append(e.paso);
                _razonamientoPasos = pasos;
                if (joined && _razonamientoPasos.size() > 1)
                    _razonamiento += QLatin1Char('\n') + ui::textoRazonamientoVisible(e.paso.texto());
                else
                    _razonamiento = session_note::visibleText(_razonamientoPasos);
                _razonamientoUnido = _razonamiento;
            } else if (_razonamiento != _razonamientoUnido) {
                // A repeated step adds nothing, but it does restore the joined text if that had
                // diverged.
                _razonamiento = session_note::visibleText(_razonamientoPasos);
                _razonamientoUnido = _razonamiento;
            }
            if (!_generacionDesdeMs)
                _generacionDesdeMs = nowMs();
            break;
        }
        case NotaHubEventKind::parcial:
            // Each partial event replaces the whole set of sections; nothing is merged.
            _seccionesParciales = static_cast<const NotaParcialEvent &>(*event).secciones;
            break;
        case NotaHubEventKind::lista: {
            const auto &e = static_cast<const NotaListaEvent &>(*event);
            _applyNota(e.nota);
            // While suggestions are pending the room stays joined, and _syncNotaPoll keeps
            // reloading for the same reason.
            if (!e.nota.sugerenciasPendientes())
                core::spawn(_stopRealtime(), "SessionNoteViewModel._stopRealtime");
            break;
        }
        case NotaHubEventKind::error: {
            const auto &e = static_cast<const NotaErrorEvent &>(*event);
            _nota = _nota.value_or(_placeholder()).withEstado(5).withError(e.mensaje);
            // Clearing the start lets a later run take its own start time.
            _generacionDesdeMs.reset();
            break;
        }
        case NotaHubEventKind::correcciones: {
            const auto &e = static_cast<const NotaCorreccionesEvent &>(*event);
            _correccionesAplicadas = e.aplicadas;
            _correccionesSugeridas = e.sugeridas;
            break;
        }
        default:
            break;
        }
    }
    _syncThinkingTick();
    _syncNotaPoll();
    notifyListeners();
}

void SessionNoteViewModel::_syncNotaPoll()
{
    // Reloading goes on until the note has content, a final state and no pending suggestions. The
    // hub connection is not part of the condition, so reloads continue while connected too.
    const bool wanted = _sesionId && _realtimeActive && !_disposed
                        && (!_nota || !_nota->contenido() || !session_note::isFinal(_nota->estado()) || _nota->sugerenciasPendientes());
    if (wanted) {
        // A running timer is left alone; restarting it on every hub event would keep pushing the
        // next reload back.
        if (!_notaPollTimer.isActive())
            _notaPollTimer = _s.scheduler->every(notaPollMs, [this] {
                // Like the transcription's poll, one at a time.
                if (!_notaPollEnCurso)
                    core::spawn(_pollNota(), "SessionNoteViewModel._pollNota");
            });
    } else {
        _notaPollTimer.cancel();
    }
}

core::Task<> SessionNoteViewModel::_pollNota()
{
    const core::AliveToken::Guard alive = aliveGuard();
    _notaPollEnCurso = true;
    co_await _loadNota();
    // The flag belongs to the view model, which may be gone once the load resumes.
    if (alive)
        _notaPollEnCurso = false;
}

void SessionNoteViewModel::_syncThinkingTick()
{
    if (_nota && session_note::isGenerating(_nota->estado()) && !_disposed) {
        // Covers a note found already generating with no start time known, where the count begins
        // now.
        if (!_generacionDesdeMs)
            _generacionDesdeMs = nowMs();
        if (!_thinkingTimer.isActive())
            _thinkingTimer = _s.scheduler->every(thinkingTickMs, [this] {
                // Only the elapsed seconds move: the screens redraw that text alone.
                if (_nota && session_note::isGenerating(_nota->estado()))
                    emit thinkingTick();
                else
                    QMetaObject::invokeMethod(this, [this] { _thinkingTimer.cancel(); }, Qt::QueuedConnection);
            });
    } else {
        _thinkingTimer.cancel();
    }
}
