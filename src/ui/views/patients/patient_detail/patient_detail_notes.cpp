#include "ui/views/patients/patient_detail/patient_detail_viewmodel.h"

// The sessions' notes of the record: read after the record shows, each
// filling its own row as it arrives; one that could not be read says so on
// its row and is read again on its own.

#include "core/http_failure.h"
#include "models/notes/nota_clinica_dto.h"
#include "services/notes/sesiones_api_service.h"

#include <vector>

using models::TimelineItem;
using models::TimelineItemKind;

core::Task<> PatientDetailViewModel::_readNotes(int generation, QStringList ids)
{
    const core::AliveToken::Guard alive = aliveGuard();
    if (ids.isEmpty())
        co_return;
    setBusyFor(notesKey, true);
    std::vector<core::Task<>> reads;
    reads.reserve(std::size_t(ids.size()));
    for (const QString &id : std::as_const(ids)) {
        const QString sesionId = id;
        reads.push_back(_readNote(generation, sesionId, false));
    }
    for (auto &read : reads)
        co_await std::move(read);
    if (!alive)
        co_return;
    // A newer read of the record has its own notes on their way.
    if (generation == _notesGeneration)
        setBusyFor(notesKey, false);
}

core::Task<> PatientDetailViewModel::retryNote(QString sesionId)
{
    const NoteState held = _notes.value(sesionId);
    if (!_notes.contains(sesionId) || !held.unread)
        co_return;
    _setNoteState(sesionId, NoteState{.loading = true});
    notifyListeners();
    co_await _readNote(_notesGeneration, sesionId, true);
}

core::Task<> PatientDetailViewModel::_readNote(int generation, QString sesionId, bool retry)
{
    const core::AliveToken::Guard alive = aliveGuard();
    NoteState state;
    try {
        const std::optional<models::NotaClinicaDto> nota = co_await _services.sesiones->getNota(sesionId);
        state.hasNote = nota && (nota->contenido() || nota->estado() == 3 || nota->estado() == 4);
        state.readyForReview = nota && nota->estado() == 3;
    } catch (...) {
        // An error, an answer that cannot be read or no connection: the note
        // is not known to be missing. A session gone meanwhile has none.
        state.unread = !core::isGoneFailure(std::current_exception());
    }
    if (!alive || generation != _notesGeneration)
        co_return;
    _setNoteState(sesionId, state);
    notifyListeners();
    if (retry && state.unread)
        showSnackbar(QStringLiteral("Todavía no se pudo leer la nota."));
}

void PatientDetailViewModel::_setNoteState(const QString &sesionId, NoteState state)
{
    _notes.insert(sesionId, state);
    for (TimelineItem &item : _timeline)
        if (item.kind == TimelineItemKind::session && item.sesionId == sesionId)
            item = _withNote(item);
}

TimelineItem PatientDetailViewModel::_withNote(TimelineItem item) const
{
    if (!item.sesionId)
        return item;
    const NoteState state = _notes.value(*item.sesionId);
    item.hasNote = state.hasNote;
    item.readyForReview = state.readyForReview;
    item.noteUnread = state.unread;
    item.noteLoading = state.loading;
    return item;
}
