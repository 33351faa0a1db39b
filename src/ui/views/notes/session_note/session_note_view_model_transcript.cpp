/*
 * Switches between the note at tab 0 and the panels at 1 and 2, and loads the transcript the first
 * time something needs it. selectTab(), openTurno() and cargarTranscripcion() all go through
 * _ensureTurnos(), which joins a load in progress or starts _fetchTurnos(). After each wait the
 * coroutines test the alive guard before they touch a member, because the model may be gone by
 * then.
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

// The transcript panel beside the note: its tabs, loading the turns,
// searching them and bringing a cited turn into view.

// ---- Transcript panel -----------------------------------------------------------------------

void SessionNoteViewModel::selectTab(int tab)
{
    if (tab == _selectedTab)
        return;
    // Going back to the note also drops a pending scroll to a cited turn, so it does not fire on a
    // later visit to the transcript.
    if (tab == 0) {
        _showNotes();
        return;
    }
    // Must run before _selectedTab changes, since the offset is kept only while the tab is still
    // 0.
    _rememberNotesOffset();
    _selectedTab = tab;
    notifyListeners();
    if (tab == 2)
        core::spawn(_ensureTurnos(), "SessionNoteViewModel._ensureTurnos");
}

void SessionNoteViewModel::_rememberNotesOffset()
{
    // A negative offset is ignored and the last one kept.
    if (_selectedTab == 0 && _notesScrollOffset >= 0)
        _notesOffset = _notesScrollOffset;
}

void SessionNoteViewModel::_showNotes()
{
    _focusPending = false;
    _selectedTab = 0;
    notifyListeners();
}

void SessionNoteViewModel::verPanelResumen(bool resumen)
{
    selectTab(resumen ? 1 : 2);
}

void SessionNoteViewModel::cargarTranscripcion()
{
    // One request is made through this path. The flag is set only once a session id exists, so an
    // early call does not use it up.
    if (_transcripcionPedida || _transcribing || !_sesionId)
        return;
    _transcripcionPedida = true;
    core::spawn(_ensureTurnos(), "SessionNoteViewModel._ensureTurnos");
}

core::Task<> SessionNoteViewModel::_ensureTurnos(bool force)
{
    if (!_sesionId || _disposed)
        co_return;
    if (!force) {
        if (_turnosCargados)
            co_return;
        // A second caller waits for the running load instead of sending another request. The local
        // copy keeps that task usable if the member is reset meanwhile. With force, both checks
        // are skipped.
        if (_turnosFuture && !_turnosFuture->isSettled()) {
            const core::SharedTask<void> running = *_turnosFuture;
            co_await running.result();
            co_return;
        }
    }
    const core::AliveToken::Guard alive = aliveGuard();
    const core::SharedTask<void> fetch(_fetchTurnos());
    _turnosFuture = fetch;
    co_await fetch.result();
    if (!alive)
        co_return;
    // A forced load may have put a newer task here during the wait; one still running is left in
    // place so that others can join it.
    if (_turnosFuture && _turnosFuture->isSettled())
        _turnosFuture.reset();
}

core::Task<> SessionNoteViewModel::_fetchTurnos()
{
    if (!_s.sesiones)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    _loadingTranscript = true;
    notifyListeners();
    // Copied so that the request does not depend on _sesionId staying the same during the wait.
    const QString id = *_sesionId;
    try {
        const models::TranscripcionDto t = co_await _s.sesiones->transcripcion(id);
        if (!alive)
            co_return;
        if (!_disposed) {
            _textoCompleto = t.textoCompleto();
            _turnos = t.turnos();
            // Set only after a successful answer. A failure is swallowed and leaves this false
            // with the earlier turns in place, so the next _ensureTurnos() tries again.
            _turnosCargados = true;
        }
    } catch (...) {
    }
    // Success and failure both come through here, so the loading mark does not stay on after an
    // error.
    if (!alive)
        co_return;
    _loadingTranscript = false;
    if (!_disposed)
        notifyListeners();
}

void SessionNoteViewModel::setTranscriptQuery(const QString &query)
{
    _transcriptQuery = query;
    notifyListeners();
}

void SessionNoteViewModel::clearTranscriptQuery()
{
    if (_transcriptQuery.isEmpty())
        return;
    _transcriptQuery.clear();
    notifyListeners();
}

void SessionNoteViewModel::toggleFullText()
{
    _showFullText = !_showFullText;
    notifyListeners();
}

void SessionNoteViewModel::toggleThinking()
{
    _showThinking = !_showThinking;
    notifyListeners();
}

void SessionNoteViewModel::openTurno(int orden)
{
    _rememberNotesOffset();
    // A search or the full text view could hide the cited turn, so both are switched off before
    // the tab changes.
    _transcriptQuery.clear();
    _focusTurno = orden;
    _showFullText = false;
    _selectedTab = 2;
    // A new number for each request lets the same turn be asked for twice and be told apart.
    ++_focusRequest;
    _focusPending = true;
    notifyListeners();
    core::spawn(_ensureTurnos(), "SessionNoteViewModel._ensureTurnos");
}

void SessionNoteViewModel::verCitaEnPanel(const QList<int> &orders)
{
    if (orders.isEmpty())
        return;
    // Goes to the earliest turn cited: 12, 4 and 9 open 4. The empty list was ruled out above, as
    // there would be no element to read.
    openTurno(*std::min_element(orders.cbegin(), orders.cend()));
}

void SessionNoteViewModel::completeFocusScroll(int request)
{
    // If request 3 reports its end after request 4 was made, it is ignored and the scroll for 4
    // stays pending.
    if (_focusPending && request == _focusRequest)
        _focusPending = false;
}
