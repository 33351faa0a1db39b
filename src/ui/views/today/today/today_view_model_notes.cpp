#include "ui/views/today/today/today_view_model.h"

// The day's notes: which of the newest recordings wait for review, which of
// the day's rows are done, and the notes that could not be read, each read
// again on its own.

#include "core/http_failure.h"
#include "services/notes/sesiones_api_service.h"
#include "time/clinic_time.h"

#include <algorithm>
#include <exception>
#include <vector>

using models::SesionDto;
using models::TodayNoteToReview;
using models::TodaySession;

namespace {

// Newest recording first: its end, else its start, else the epoch.
QDateTime sesionDate(const SesionDto &sesion)
{
    if (sesion.grabacionFinalizadaEn())
        return *sesion.grabacionFinalizadaEn();
    if (sesion.grabacionIniciadaEn())
        return *sesion.grabacionIniciadaEn();
    return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
}

void sortNewestFirst(QList<SesionDto> &sesiones)
{
    std::stable_sort(sesiones.begin(), sesiones.end(),
                     [](const SesionDto &a, const SesionDto &b) { return sesionDate(a) > sesionDate(b); });
}

// How one look-up of a note ended.
enum class Lookup { none, draft, failed };

Lookup outcomeOf(const std::optional<models::NotaClinicaDto> &nota)
{
    return nota && nota->estado() == 3 ? Lookup::draft : Lookup::none;
}

} // namespace

core::Task<TodayViewModel::DraftLookups> TodayViewModel::_draftSessions(QList<SesionDto> sesiones,
                                                                       QSet<QString> dayReservationIds)
{
    QList<SesionDto> candidates;
    for (const SesionDto &sesion : std::as_const(sesiones))
        if (!sesion.esPrueba() && int(sesion.estadoTranscripcion()) >= 3)
            candidates.append(sesion);
    sortNewestFirst(candidates);
    candidates = candidates.mid(0, maxDraftLookups);
    const qsizetype newest = candidates.size();
    // A row of the day whose recording is transcribed reads "Nota lista" or
    // "Revisar" from its note: its note is read too when it is not among the
    // newest.
    QSet<QString> looked;
    for (const SesionDto &candidate : std::as_const(candidates))
        looked.insert(candidate.id());
    for (const SesionDto &sesion : std::as_const(sesiones))
        if (int(sesion.estadoTranscripcion()) >= 3 && sesion.reservationId()
            && dayReservationIds.contains(*sesion.reservationId()) && !looked.contains(sesion.id())) {
            looked.insert(sesion.id());
            candidates.append(sesion);
        }

    // All look-ups at once, then each waited for in order.
    std::vector<core::Task<std::optional<models::NotaClinicaDto>>> lookups;
    lookups.reserve(std::size_t(candidates.size()));
    for (const SesionDto &candidate : std::as_const(candidates)) {
        const QString id = candidate.id();
        lookups.push_back(_s.sesiones->getNota(id));
    }
    // A note the server could not give (an error, an answer that cannot be
    // read, no connection) is not known to be missing: its session is
    // unread, neither a draft nor done, and the rest of the day stands. Only
    // a session gone meanwhile (404) has no note to review.
    DraftLookups drafts;
    for (std::size_t i = 0; i < lookups.size(); ++i) {
        const SesionDto &candidate = candidates.at(qsizetype(i));
        if (qsizetype(i) < newest)
            drafts.newest.insert(candidate.id());
        Lookup outcome = Lookup::none;
        try {
            const std::optional<models::NotaClinicaDto> nota = co_await std::move(lookups[i]);
            outcome = outcomeOf(nota);
        } catch (...) {
            if (!core::isGoneFailure(std::current_exception()))
                outcome = Lookup::failed;
        }
        if (outcome == Lookup::failed)
            drafts.unread.insert(candidate.id());
        if (outcome != Lookup::draft)
            continue;
        if (qsizetype(i) < newest)
            drafts.toReview.append(candidate);
        else
            drafts.moreOfTheDay.insert(candidate.id());
    }
    co_return drafts;
}

QList<TodayNoteToReview> TodayViewModel::unreadNotesBeyondDay() const
{
    QSet<QString> onTheDay;
    for (const TodaySession &session : _sessions)
        if (session.sesionId)
            onTheDay.insert(*session.sesionId);
    QList<SesionDto> beyond;
    for (const SesionDto &sesion : _daySesiones)
        if (_unreadNotes.contains(sesion.id()) && !onTheDay.contains(sesion.id()))
            beyond.append(sesion);
    sortNewestFirst(beyond);
    const core::Instant now = ClinicTime::nowUtc();
    QList<TodayNoteToReview> notes;
    for (const SesionDto &sesion : std::as_const(beyond)) {
        const std::optional<QString> name = sesion.pacienteNombre();
        notes.append(TodayNoteToReview{sesion.id(), name && !name->isEmpty() ? *name : QStringLiteral("Paciente"),
                                       _noteWhen(sesion, now)});
    }
    return notes;
}

core::Task<> TodayViewModel::retryNote(QString sesionId)
{
    QStringList ids{sesionId};
    co_await _retryNotes(ids);
}

core::Task<> TodayViewModel::retryNotesBeyondDay()
{
    QStringList ids;
    for (const TodayNoteToReview &note : unreadNotesBeyondDay())
        ids.append(note.sesionId);
    co_await _retryNotes(ids);
}

core::Task<> TodayViewModel::_retryNotes(QStringList ids)
{
    const core::AliveToken::Guard alive = aliveGuard();
    QStringList asked;
    for (const QString &id : std::as_const(ids))
        if (_unreadNotes.contains(id) && !retryingNote(id))
            asked.append(id);
    if (asked.isEmpty() || !_s.sesiones)
        co_return;
    const int generation = _fetchGeneration;
    for (const QString &id : std::as_const(asked))
        setBusyFor(noteKey(id), true);
    std::vector<core::Task<std::optional<models::NotaClinicaDto>>> lookups;
    lookups.reserve(std::size_t(asked.size()));
    for (const QString &id : std::as_const(asked)) {
        const QString sesionId = id;
        lookups.push_back(_s.sesiones->getNota(sesionId));
    }
    QList<Lookup> outcomes;
    for (auto &lookup : lookups) {
        Lookup outcome = Lookup::none;
        try {
            const std::optional<models::NotaClinicaDto> nota = co_await std::move(lookup);
            outcome = outcomeOf(nota);
        } catch (...) {
            if (!core::isGoneFailure(std::current_exception()))
                outcome = Lookup::failed;
        }
        outcomes.append(outcome);
    }
    if (!alive)
        co_return;
    for (const QString &id : std::as_const(asked))
        setBusyFor(noteKey(id), false);
    // A fetch that ran meanwhile read every note again: its day stands.
    if (generation != _fetchGeneration)
        co_return;
    bool failedAgain = false;
    for (qsizetype i = 0; i < asked.size(); ++i) {
        const QString &id = asked.at(i);
        if (!_lookups.unread.contains(id))
            continue;
        if (outcomes.at(i) == Lookup::failed) {
            failedAgain = true;
            continue;
        }
        _lookups.unread.remove(id);
        if (outcomes.at(i) != Lookup::draft)
            continue;
        if (!_lookups.newest.contains(id)) {
            _lookups.moreOfTheDay.insert(id);
            continue;
        }
        for (const SesionDto &sesion : std::as_const(_daySesiones))
            if (sesion.id() == id) {
                _lookups.toReview.append(sesion);
                break;
            }
    }
    sortNewestFirst(_lookups.toReview);
    _applyLookups(ClinicTime::nowUtc());
    if (failedAgain)
        tellOnPage(asked.size() == 1 ? QStringLiteral("Todavía no se pudo leer la nota.")
                                     : QStringLiteral("Todavía no se pudieron leer algunas notas."));
}

void TodayViewModel::_applyLookups(core::Instant now)
{
    applyDay(_dayReservations, _daySesiones, _lookups.toReview, now, _lookups.moreOfTheDay, _lookups.unread);
}
