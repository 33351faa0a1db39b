/*
 * Builds what the day page shows (greeting, sessions, next patient, requests, notes to review,
 * credits, chat and upload banners) from services that may be absent. load() shows a busy state
 * and refresh() keeps the current rows; both run _fetch(), which reads the services, hands the day
 * to applyDay() and then loads the patient of the session that applyDay() picked as next. Getters
 * derive their texts from the stored fields on each call, and fall back to sample rows while a
 * first load is busy. Signals from the upload queue, app lifecycle, chat, agenda and notes trigger
 * repaints or further refreshes until dispose() cuts them.
 */
#include "ui/views/today/today/today_view_model.h"

#include "core/app_lifecycle.h"
#include "core/civil_date_time.h"
#include "core/dialog_service.h"
#include "core/http_failure.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "services/account/creditos_api_service.h"
#include "services/agenda/booking_api_service.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/chat/chat_state_service.h"
#include "services/notes/notas_hub_service.h"
#include "services/notes/sesiones_api_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "services/session/account_setup_api_service.h"
#include "services/session/auth_service.h"
#include "services/session/post_auth_router.h"
#include "text/initials.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "time/recurrence_label.h"
#include "ui/common/creditos_format.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

using models::ChatConversation;
using models::PacienteListaDto;
using models::ReservationDto;
using models::SesionDto;
using models::TodayDayItem;
using models::TodayNoteToReview;
using models::TodayRequest;
using models::TodaySession;
using models::TodaySessionStatus;

namespace {

// Instants are subtracted in microseconds. A 50-minute session is already 3,000,000,000 of them,
// more than 32 bits signed can hold, so the arithmetic stays in qint64.
constexpr qint64 kMicrosPerMinute = 60'000'000LL;
constexpr qint64 kMicrosPerHour = 3'600'000'000LL;

// An absent and an empty name both become "Paciente", so a row or a request is not left without a
// title. The name is not trimmed here.
QString orPaciente(const std::optional<QString> &name)
{
    return name && !name->isEmpty() ? *name : QStringLiteral("Paciente");
}

// Only the labels, name and status are filled. The start and end instants stay unset, which keeps
// timelineOf() from adding a free-time item between sample rows, even though 09:50 to 11:00 is
// longer than an hour.
TodaySession sampleRow(const char *start, const char *end, TodaySessionStatus status)
{
    TodaySession row;
    row.startLabel = QString::fromLatin1(start);
    row.endLabel = QString::fromLatin1(end);
    row.patientName = QStringLiteral("Nombre del paciente");
    row.status = status;
    return row;
}

const QList<TodaySession> &sampleSessions()
{
    // Built once, on the first call, and shared by reference afterwards. The row marked next must
    // stay in the middle, because sampleNextSession() picks it by position.
    static const QList<TodaySession> rows{sampleRow("09:00", "09:50", TodaySessionStatus::noteReady),
                                          sampleRow("11:00", "11:50", TodaySessionStatus::next),
                                          sampleRow("15:00", "15:50", TodaySessionStatus::upcoming)};
    return rows;
}

const TodaySession &sampleNextSession()
{
    return sampleSessions().at(1);
}

const QList<TodayRequest> &sampleRequests()
{
    static const QList<TodayRequest> rows{
        {QStringLiteral("Nombre del paciente"), QStringLiteral("Presencial · 50 min"), QStringLiteral("Lun 1 · 10:00"),
         std::nullopt},
        {QStringLiteral("Nombre del paciente"), QStringLiteral("Online · 50 min"), QStringLiteral("Mar 2 · 17:00"),
         std::nullopt}};
    return rows;
}

QString sampleGreeting()
{
    return QStringLiteral("Nombre del terapeuta");
}

QString sampleRecap()
{
    return QStringLiteral("Resumen de la última sesión del paciente con los temas pendientes.");
}

// Takes Qt's day numbers, where 1 is Monday and 7 is Sunday. Qt gives 0 for an invalid date, which
// falls outside the range and yields an empty string instead of reading before the table.
QString weekdayAbbreviation(int dayOfWeek)
{
    // "Mié" and "Sáb" hold letters outside ASCII, so the names are read as UTF-8.
    static const char *const names[] = {"Lun", "Mar", "Mié", "Jue", "Vie", "Sáb", "Dom"};
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? QString::fromUtf8(names[dayOfWeek - 1]) : QString();
}

// Blank text counts as absent: "  " gives nullopt and " Ana " gives "Ana". Callers can then choose
// a fallback with a single test instead of checking for null, empty and spaces separately.
std::optional<QString> trimmedText(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const QString trimmed = value->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

// ---- Construction -----------------------------------------------------------------

TodayViewModel::Services TodayViewModel::Services::fromLocator()
{
    // Whatever the locator holds: a start-up that registered only part of the
    // services shows the day's error rather than failing to build the page.
    core::ServiceLocator &locator = core::locator();
    // T is deduced from the pointer passed in, so the declared type of each field decides which
    // service is looked up. A service that is not registered leaves nullptr, which the code using
    // it has to check.
    const auto find = [&locator]<typename T>(T *&slot) {
        slot = locator.isRegistered<T>() ? &locator.get<T>() : nullptr;
    };
    Services s;
    find(s.navigation);
    find(s.dialogs);
    find(s.booking);
    find(s.sesiones);
    find(s.pacientes);
    find(s.auth);
    find(s.staffAgenda);
    find(s.creditos);
    find(s.uploadQueue);
    find(s.accountSetup);
    find(s.postAuthRouter);
    find(s.chat);
    find(s.lifecycle);
    find(s.notesHub);
    return s;
}

TodayViewModel::TodayViewModel(QObject *parent) : TodayViewModel(Services::fromLocator(), parent) {}

// The service pointers are borrowed: this class does not delete them. Each connection is made only
// when its service is present, and its handle is kept so that dispose() can cut it.
TodayViewModel::TodayViewModel(Services services, QObject *parent) : core::BaseViewModel(parent), _s(services)
{
    // The upload getters read the queue directly and keep no copy, so a repaint is all that a
    // change in the queue needs.
    if (_s.uploadQueue)
        _queueListener = connect(_s.uploadQueue, &TramoUploadQueueService::changed, this, [this] { notifyListeners(); });
    if (_s.lifecycle)
        _lifecycleListener = connect(_s.lifecycle, &core::AppLifecycle::stateChanged, this,
                                     [this](core::AppLifecycleState state) {
                                         if (state == core::AppLifecycleState::Resumed)
                                             core::spawn(_onResume(), "TodayViewModel._onResume");
                                     });
    if (_s.chat)
        _chatListener = connect(_s.chat, &ChatStateService::changed, this, [this] { _onChatChanged(); });
    // A request answered anywhere (its page, the agenda, a notification)
    // leaves the list the service read: the card follows it.
    if (_s.staffAgenda)
        _requestsListener = connect(_s.staffAgenda, &StaffAgendaService::pendingRequestsRead, this, [this] {
            if (!isDisposed())
                _adoptRequests(_s.staffAgenda->pendingRequests());
        });
    if (_s.notesHub)
        _notesListener = connect(_s.notesHub, &NotasHubService::events, this,
                                 [this](const std::shared_ptr<const NotaHubEvent> &event) { _onNoteEvent(event); });
}

TodayViewModel::~TodayViewModel()
{
    // An earlier explicit dispose() makes this call return at once, so owners may dispose first
    // and destroy later.
    dispose();
}

void TodayViewModel::dispose()
{
    if (isDisposed())
        return;
    // The signals are cut before the base is disposed, so no listener starts work on a disposed
    // model. Handles of absent services were never connected, and disconnecting those does
    // nothing.
    QObject::disconnect(_chatListener);
    QObject::disconnect(_lifecycleListener);
    QObject::disconnect(_queueListener);
    QObject::disconnect(_notesListener);
    QObject::disconnect(_requestsListener);
    core::BaseViewModel::dispose();
}

void TodayViewModel::_onChatChanged()
{
    // The base coalesces notifications to one per event-loop turn, so a
    // change that arrives while the page is being laid out reaches it after.
    if (isDisposed())
        return;
    notifyListeners();
}

// ---- Getters ----------------------------------------------------------------------

bool TodayViewModel::_skeleton() const
{
    // Sample rows appear only while the content is busy and there is nothing real to show. A load
    // that starts with sessions already present keeps those on the page.
    return busy(contentKey()) && _sessions.isEmpty();
}

QString TodayViewModel::greetingName() const
{
    if (busy(contentKey()) && _greetingName.isEmpty())
        return sampleGreeting();
    return _greetingName;
}

QString TodayViewModel::greeting() const
{
    const QString name = greetingName();
    return name.isEmpty() ? QStringLiteral("Hola") : QStringLiteral("Hola, ") + name;
}

QList<TodaySession> TodayViewModel::visibleSessions() const
{
    return _skeleton() ? sampleSessions() : _sessions;
}

QList<TodayDayItem> TodayViewModel::dayTimeline() const
{
    return timelineOf(visibleSessions());
}

// Interleaves the sessions with "free" items for gaps of an hour or more. A session ending at
// 09:50 followed by one at 11:00 leaves 70 minutes and adds "Libre de 09:50 a 11:00"; with the
// second at 10:45 nothing is added. The list must already be in start order, since only neighbours
// are compared.
QList<TodayDayItem> TodayViewModel::timelineOf(const QList<TodaySession> &sessions)
{
    QList<TodayDayItem> items;
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        const TodaySession &session = sessions.at(i);
        if (i > 0) {
            const TodaySession &previous = sessions.at(i - 1);
            // Exactly one hour counts as free. Overlapping sessions give a negative difference and
            // add nothing, and a row without instants is skipped.
            if (previous.end && session.start && session.start->microsSince(*previous.end) >= kMicrosPerHour)
                items.append(TodayDayItem{std::nullopt, QStringLiteral("Libre de ") + previous.endLabel
                                                            + QStringLiteral(" a ") + session.startLabel});
        }
        items.append(TodayDayItem{session, std::nullopt});
    }
    return items;
}

// The next session has its own status, so it is not part of this count. It reads the real sessions
// and not the sample ones.
int TodayViewModel::remainingAfterNext() const
{
    return int(std::count_if(_sessions.cbegin(), _sessions.cend(),
                             [](const TodaySession &s) { return s.status == TodaySessionStatus::upcoming; }));
}

QString TodayViewModel::dayTitle() const
{
    // The order of the cases matters: the skeleton comes first because an empty list during a
    // first load does not mean a day without sessions. After that, a missing next session means
    // either an empty day or a finished one.
    if (_skeleton())
        return QStringLiteral("Sesiones de hoy");
    if (!_nextSession)
        return _sessions.isEmpty() ? QStringLiteral("Sin sesiones hoy") : QStringLiteral("Terminaste las sesiones de hoy");
    const int k = remainingAfterNext();
    // Only the first word of the name is used: with "Ana López" next and two sessions upcoming,
    // the title is "2 sesiones más después de Ana".
    const QString first = nextPatientName().split(QLatin1Char(' ')).value(0);
    if (k == 0)
        return QStringLiteral("Última sesión del día");
    if (k == 1)
        return QStringLiteral("1 sesión más después de ") + first;
    return QString::number(k) + QStringLiteral(" sesiones más después de ") + first;
}

QString TodayViewModel::daySubtitle() const
{
    const bool skeleton = _skeleton();
    if (_sessions.isEmpty() && !skeleton)
        return QString();
    // Uses the same rows the page shows, samples included. The three sample rows have one done and
    // the last ending at 15:50, so the text is "1 de 3 hechas · termina a las 15:50".
    const QList<TodaySession> rows = visibleSessions();
    const int done = int(std::count_if(rows.cbegin(), rows.cend(), [](const TodaySession &s) {
        return s.status == TodaySessionStatus::noteReady || s.status == TodaySessionStatus::reviewNote;
    }));
    const QString head = QString::number(done) + QStringLiteral(" de ") + QString::number(rows.size());
    // The rows are in start order, so this is the end of the session that starts last.
    const QString last = rows.isEmpty() ? QString() : rows.last().endLabel;
    if (!_nextSession && !skeleton)
        return head + QStringLiteral(" hechas · terminó a las ") + last;
    return head + QStringLiteral(" hechas · termina a las ") + last;
}

QString TodayViewModel::nextPatientName() const
{
    // The full name from the patient's record wins. Until _loadNextPatient() has it, or when that
    // read fails, the name on the reservation stands in, and the sample name is used when there is
    // no next session.
    if (_nextPatientFullName)
        return *_nextPatientFullName;
    return _nextSession ? _nextSession->patientName : sampleNextSession().patientName;
}

QString TodayViewModel::nextPatientInitials() const
{
    return _initials(nextPatientName());
}

QString TodayViewModel::nextSessionModality() const
{
    const TodaySession &next = _nextSession ? *_nextSession : sampleNextSession();
    return next.online ? QStringLiteral("Online") : QStringLiteral("Presencial");
}

QString TodayViewModel::nextSessionLabel() const
{
    return nextSessionLabelAt(_nextSession, ClinicTime::nowUtc());
}

// The current time is a parameter, so the text depends only on the arguments. For a start at
// 11:00, 10:35 gives "en 25 min", while 10:00 is a full 60 minutes away and gives "a las 11:00".
QString TodayViewModel::nextSessionLabelAt(const std::optional<TodaySession> &next, core::Instant now)
{
    if (!next || !next->start)
        return QStringLiteral("Próxima sesión");
    // Whole minutes between two instants, cut toward zero: the last 59
    // seconds before the start already read as a session under way.
    const qint64 minutes = next->start->microsSince(now) / kMicrosPerMinute;
    if (minutes <= 0)
        return QStringLiteral("Sesión en curso");
    if (minutes < 60)
        return QStringLiteral("Próxima sesión · en ") + QString::number(minutes) + QStringLiteral(" min");
    return QStringLiteral("Próxima sesión · a las ") + next->startLabel;
}

QString TodayViewModel::nextSessionDetail() const
{
    const TodaySession &next = _nextSession ? *_nextSession : sampleNextSession();
    QStringList parts{next.startLabel + QStringLiteral(" – ") + next.endLabel};
    // The session number and the template come from the patient's record, so both parts are left
    // out until _loadNextPatient() has succeeded. A complete text reads like "11:00 – 11:50 ·
    // Sesión 5 · Plantilla" and the template's name.
    if (_sessionNumber)
        parts.append(QStringLiteral("Sesión ") + QString::number(*_sessionNumber));
    if (_templateName)
        parts.append(QStringLiteral("Plantilla ") + *_templateName);
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> TodayViewModel::recapPreview() const
{
    if (_skeleton())
        return sampleRecap();
    return _recap;
}

QList<TodayRequest> TodayViewModel::visibleRequests() const
{
    // The same rule as for the sessions, but on its own list: requests already known stay visible
    // during a load, and samples fill in only when there are none.
    if (busy(contentKey()) && _requests.isEmpty())
        return sampleRequests();
    return _requests;
}

QList<TodayRequest> TodayViewModel::requestPreview() const
{
    // mid() stops at the end of a shorter list, so zero or one request needs no special case. With
    // five requests the preview holds two and moreRequests() gives 3.
    return visibleRequests().mid(0, 2);
}

int TodayViewModel::moreRequests() const
{
    return int(visibleRequests().size() - requestPreview().size());
}

int TodayViewModel::unreadChatCount() const
{
    if (!_s.chat)
        return 0;
    // This adds up the unread counts of the conversations and not the number of conversations, so
    // it can be larger than the size of unreadChatPreview().
    int total = 0;
    for (const ChatConversation &conversation : _s.chat->conversations())
        total += conversation.unreadCount();
    return total;
}

QList<ChatConversation> TodayViewModel::unreadChatPreview() const
{
    QList<ChatConversation> preview;
    if (!_s.chat)
        return preview;
    // Keeps the order of the chat service and stops at the third conversation with something
    // unread.
    for (const ChatConversation &conversation : _s.chat->conversations()) {
        if (conversation.unreadCount() <= 0)
            continue;
        preview.append(conversation);
        if (preview.size() == 3)
            break;
    }
    return preview;
}

int TodayViewModel::pendingUploadsCount() const
{
    // Recordings that wait for the therapist count too (one that cannot be
    // opened, one that waits for room on the disk, one that lost audio kept
    // in memory): the pending uploads screen tells each and what to do.
    if (!_s.uploadQueue)
        return 0;
    const TramoUploadQueueService &queue = *_s.uploadQueue;
    return int(queue.pendingSessions().size() + queue.unreadableRecordings().size() + queue.blockedRecordings().size() +
               queue.recordingsAwaitingKey().size() + queue.lostAudio().size() + queue.recordingsGoneFromServer().size());
}

QString TodayViewModel::pendingUploadsBannerText() const
{
    // Without a queue the banner text is the one for no trouble, so callers need no null check.
    if (!_s.uploadQueue)
        return UploadTroubleTexts::todayBanner(UploadTrouble::none);
    return UploadTroubleTexts::todayBanner(_s.uploadQueue->uploadTrouble(), _s.uploadQueue->pendingHeldInMemoryCount());
}

QString TodayViewModel::pendingUploadsBannerCountLabel() const
{
    // A session whose lost audio is being told is already finished: it is
    // not pending, and is counted on its own only when nothing else waits.
    const int lost = _s.uploadQueue ? int(_s.uploadQueue->lostAudio().size()) : 0;
    // pendingUploadsCount() includes the lost audio, so it is taken out again here. With three in
    // total and one lost, the label says "2 sesiones pendientes de procesar"; with two in total
    // and both lost, it says "2 sesiones con audio perdido".
    const int count = pendingUploadsCount() - lost;
    if (count <= 0 && lost > 0)
        return lost == 1 ? QStringLiteral("1 sesión con audio perdido")
                         : QString::number(lost) + QStringLiteral(" sesiones con audio perdido");
    if (count == 1)
        return QStringLiteral("1 sesión pendiente de procesar");
    return QString::number(count) + QStringLiteral(" sesiones pendientes de procesar");
}

QString TodayViewModel::sessionMeta(const TodaySession &session) const
{
    QStringList parts{session.online ? QStringLiteral("Online") : QStringLiteral("Presencial")};
    // The session number belongs to the next patient only, so it must not appear on other rows.
    // The row is recognised by value, because _nextSession is a copy and not a pointer into the
    // list.
    if (_nextSession && *_nextSession == session && _sessionNumber)
        parts.append(QStringLiteral("sesión ") + QString::number(*_sessionNumber));
    if (session.recurrenceLabel)
        parts.append(QStringLiteral("fija"));
    return parts.join(QStringLiteral(" · "));
}

QString TodayViewModel::_initials(const QString &name)
{
    return ui::initialsOf(name);
}

// ---- The day's rules ----------------------------------------------------------------

TodayViewModel::DayWindow TodayViewModel::dayWindow(QDate clinicDate)
{
    // Each end is converted from its own wall-clock midnight. Adding 24 hours to the first would
    // miss the following midnight by an hour on a day when the clocks change.
    return DayWindow{ClinicTime::instantFromWall(core::CivilDateTime::atMidnight(clinicDate)),
                     ClinicTime::instantFromWall(core::CivilDateTime::atMidnight(clinicDate.addDays(1)))};
}

// Turns reservations into page rows and gives each a status from its recorded session, its note
// and the time. With now at 11:20 and nothing transcribed, sessions at 09:00–09:50, 11:00–11:50
// and 15:00–15:50 become noteReady, next and upcoming.
QList<TodaySession> TodayViewModel::_map(QList<ReservationDto> reservations, const QList<SesionDto> &sesiones,
                                         const QSet<QString> &draftIds, core::Instant now, const QSet<QString> &unreadIds)
{
    // The list is taken by value, so the caller's order is untouched. Start order is what makes
    // the first match below the earliest one, and timelineOf() and daySubtitle() rely on it too.
    // Reservations with the same start keep the order they came in.
    std::stable_sort(reservations.begin(), reservations.end(),
                     [](const ReservationDto &a, const ReservationDto &b) { return a.startDate() < b.startDate(); });
    bool foundNext = false;
    QList<TodaySession> rows;
    for (const ReservationDto &r : std::as_const(reservations)) {
        const SesionDto *s = nullptr;
        // The first session that names this reservation wins, and sessions without a reservation
        // are passed over. The pointer refers into the caller's list, which does not change during
        // the loop.
        for (const SesionDto &candidate : sesiones)
            if (candidate.reservationId() && *candidate.reservationId() == r.id()) {
                s = &candidate;
                break;
            }
        const core::Instant start = core::Instant::fromQDateTime(r.startDate());
        const core::Instant end = core::Instant::fromQDateTime(r.endDate());
        TodaySessionStatus status;
        // A session that has reached this transcription state takes its status from its note,
        // whatever the time, and so cannot be picked as next. A draft is checked before an unread
        // note, so an id in both sets shows as a note to review.
        if (s && int(s->estadoTranscripcion()) >= 3)
            status = draftIds.contains(s->id())    ? TodaySessionStatus::reviewNote
                     : unreadIds.contains(s->id()) ? TodaySessionStatus::noteUnread
                                                   : TodaySessionStatus::noteReady;
        else if (!foundNext && end > now) {
            // Tested against the end and not the start, so a session under way remains the next
            // one until it finishes. The flag lets at most one row take this status.
            status = TodaySessionStatus::next;
            foundNext = true;
        } else
            status = start < now ? TodaySessionStatus::noteReady : TodaySessionStatus::upcoming;

        TodaySession row;
        row.startLabel = date_labels::clockTime(start);
        row.endLabel = date_labels::clockTime(end);
        row.patientName = orPaciente(r.ownerName());
        row.status = status;
        row.start = start;
        row.end = end;
        row.reservation = r;
        if (s)
            row.sesionId = s->id();
        // The patient on the recorded session is preferred, and the reservation's patient is used
        // when there is no session or it names nobody.
        row.pacienteId = s && s->pacienteId() ? s->pacienteId() : r.pacienteId();
        row.online = int(r.modality()) == 1;
        row.recurrenceLabel =
            recurrence_label::recurrencePillText(int(r.recurrenceCadence()), row.startLabel, r.seriesWeekday());
        rows.append(row);
    }
    return rows;
}

// Dates a note by the end of its recording, or by its start when no end is known; with neither the
// text is empty. A recording that ended at 23:50 reads "ayer" at 00:10, because calendar days are
// compared and not elapsed hours.
QString TodayViewModel::_noteWhen(const SesionDto &sesion, core::Instant now)
{
    const std::optional<QDateTime> &when =
        sesion.grabacionFinalizadaEn() ? sesion.grabacionFinalizadaEn() : sesion.grabacionIniciadaEn();
    if (!when)
        return QString();
    const core::CivilDateTime w = ClinicTime::wall(*when);
    // Calendar days on the clinic's calendar: a day with a clock change is
    // still one day.
    const qint64 days = w.date().daysTo(ClinicTime::wall(now).date());
    if (days == 0)
        return QStringLiteral("hoy ") + date_labels::clockTime(w);
    if (days == 1)
        return QStringLiteral("ayer");
    return date_labels::dayMonth(w);
}

// Produces texts such as "Online · 50 min" and "Mar 2 · 17:00". The day and hour are on the
// clinic's clock, while the length is measured between instants, so a clock change in between does
// not alter it.
TodayRequest TodayViewModel::_toRequest(const ReservationDto &r)
{
    const core::CivilDateTime start = ClinicTime::wall(r.startDate());
    const qint64 minutes =
        core::Instant::fromQDateTime(r.endDate()).microsSince(core::Instant::fromQDateTime(r.startDate())) / kMicrosPerMinute;
    TodayRequest request;
    request.detail = (int(r.modality()) == 1 ? QStringLiteral("Online") : QStringLiteral("Presencial"))
                     + QStringLiteral(" · ") + QString::number(minutes) + QStringLiteral(" min");
    request.whenLabel = weekdayAbbreviation(start.date().dayOfWeek()) + QLatin1Char(' ')
                        + QString::number(start.date().day()) + QStringLiteral(" · ") + date_labels::clockTime(start);
    request.patientName = orPaciente(r.ownerName());
    request.reservation = r;
    return request;
}

// ---- Loading --------------------------------------------------------------------------

void TodayViewModel::initialise()
{
    // Further calls do nothing, so the page may call this each time it is shown. The flag also
    // opens _onNoteEvent(), which ignores events until a first load has been asked for.
    if (_initialised)
        return;
    _initialised = true;
    core::spawn(load(), "TodayViewModel.load");
}

void TodayViewModel::_beginRun()
{
    // Worked out again on each run, so a page left open past midnight gets the new date with its
    // next load or refresh.
    _dateLabel = date_labels::longDate(ClinicTime::now().date());
    // Spawned and not awaited: the day does not wait for the recovery of recordings, and that work
    // reports back through the queue's changed signal.
    if (_s.uploadQueue)
        core::spawn(_s.uploadQueue->recoverPendingSessions(), "TodayViewModel.recoverPendingSessions");
}

core::Task<> TodayViewModel::load()
{
    // The model can be destroyed while a coroutine is suspended. The guard lives in the
    // coroutine's own frame, so it can still be read then; after each co_await it has to be
    // checked before any member is touched. The other coroutines here follow the same rule.
    const core::AliveToken::Guard alive = aliveGuard();
    _beginRun();
    const core::Instant now = ClinicTime::nowUtc();
    const QString key = contentKey();
    core::Task<> fetch = _fetch(now);
    co_await runBusy(key, std::move(fetch));
    if (!alive)
        co_return;
    core::spawn(mostrarCierresAutomaticosPendientes(), "TodayViewModel.mostrarCierresAutomaticosPendientes");
}

// Fetches without the busy state, so the page keeps its rows while it runs. A failure is recorded
// under the content key, and a success clears the error an earlier run left there.
core::Task<> TodayViewModel::refresh()
{
    const core::AliveToken::Guard alive = aliveGuard();
    _beginRun();
    const core::Instant now = ClinicTime::nowUtc();
    std::exception_ptr failure;
    try {
        co_await _fetch(now);
    } catch (...) {
        // Held until after the alive check, because recording the error touches the model, which
        // may be gone by now.
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure)
        setErrorFor(contentKey(), failure);
    else
        clearErrorFor(contentKey());
    notifyListeners();
    core::spawn(mostrarCierresAutomaticosPendientes(), "TodayViewModel.mostrarCierresAutomaticosPendientes");
}

core::Task<> TodayViewModel::reload()
{
    // A load in progress already brings fresh data. After an error the page goes through load()
    // with its busy state, and otherwise it refreshes quietly.
    if (busy(contentKey()))
        co_return;
    if (hasErrorFor(contentKey()))
        co_await load();
    else
        co_await refresh();
}

// The day's states and its notes to review come from the notes: a draft the
// server just finished is a note to review now, not after a restart.
void TodayViewModel::_onNoteEvent(const std::shared_ptr<const NotaHubEvent> &event)
{
    if (isDisposed() || !_initialised || !event)
        return;
    switch (event->kind()) {
    case NotaHubEventKind::estado:
    case NotaHubEventKind::lista:
    case NotaHubEventKind::error:
        break;
    default:
        return;
    }
    // Events during a running refresh only raise a flag: five of them lead to one more refresh and
    // not five.
    if (_notesRefreshRunning) {
        _notesRefreshAgain = true;
        return;
    }
    core::spawn(_refreshForNotes(), "TodayViewModel._refreshForNotes");
}

// One refresh at a time; the events that arrive meanwhile give one more.
core::Task<> TodayViewModel::_refreshForNotes()
{
    const core::AliveToken::Guard alive = aliveGuard();
    _notesRefreshRunning = true;
    do {
        // Lowered before the refresh and not after it. An event that arrives while the refresh is
        // suspended raises it again, and the loop then runs once more with the newer data.
        _notesRefreshAgain = false;
        // refresh() keeps a failed fetch to itself, so the loop still reaches the line that marks
        // it as finished and later events can start a new one.
        co_await refresh();
        if (!alive)
            co_return;
    } while (_notesRefreshAgain);
    _notesRefreshRunning = false;
}

core::Task<> TodayViewModel::_fetch(core::Instant now)
{
    // These six are needed for a day at all, and without one the run ends as an error of the page.
    // The remaining services are optional and are checked where they are used.
    if (!_s.auth || !_s.staffAgenda || !_s.creditos || !_s.booking || !_s.sesiones || !_s.pacientes)
        throw std::logic_error("The day needs the session, agenda, credits, booking, sessions and patients clients");
    const core::AliveToken::Guard alive = aliveGuard();
    // Only the greeting depends on the profile: without it the day says
    // "Hola" (or the name read before) and goes on.
    std::optional<models::UserProfileDto> profile;
    try {
        profile = co_await _s.auth->myProfile();
    } catch (...) {
        profile.reset();
    }
    if (!alive)
        co_return;
    // A profile without a name falls back to the user name, and with neither the greeting is
    // emptied to a plain "Hola". Only a profile that could not be read keeps the earlier name.
    if (profile && profile->name() && !profile->name()->isEmpty())
        _greetingName = *profile->name();
    else if (profile)
        _greetingName = profile->userName().value_or(QString());

    // The staff profile names the therapist's professional record and the
    // clinic's zone; the directory's record of the current professional
    // names both too. A profile that cannot be read takes the day only when
    // that record cannot name the professional either.
    std::exception_ptr staffProfileFailure;
    try {
        co_await _s.staffAgenda->loadProfile();
    } catch (...) {
        staffProfileFailure = std::current_exception();
    }
    if (!alive)
        co_return;
    // This and the banner check below swallow their own failures, so neither can stop the day from
    // loading.
    co_await _loadCreditos();
    if (!alive)
        co_return;
    co_await _loadNoAvailabilityBanner();
    if (!alive)
        co_return;

    // The staff profile is asked first, and the booking service only when that gives no id or an
    // empty one.
    std::optional<QString> professionalId = _s.staffAgenda->professionalId();
    if (!professionalId || professionalId->isEmpty()) {
        professionalId = co_await _s.booking->currentProfessionalId();
        if (!alive)
            co_return;
    }
    if (!professionalId || professionalId->isEmpty()) {
        // Not known for want of the profile is not "no professional".
        if (staffProfileFailure)
            std::rethrow_exception(staffProfileFailure);
        // A readable profile with no professional is a valid empty day. What an earlier run loaded
        // is dropped, and the fetch ends without an error.
        _clearDay();
        notifyListeners();
        co_return;
    }

    // The clinic's day, from its midnight to the next (23 or 25 hours on the
    // days the clocks change), and the recordings of the week before it.
    const DayWindow day = dayWindow(ClinicTime::wall(now).date());
    // Reaches further back than the reservations but ends at the same instant: on the 15th the
    // sessions run from the 8th at 00:00 to the 16th at 00:00, and the reservations cover the 15th
    // alone.
    const core::Instant sessionsFrom =
        ClinicTime::instantFromWall(core::CivilDateTime::atMidnight(ClinicTime::wall(now).date().addDays(-7)));
    // The request arguments are named locals, so they live in this coroutine's frame until the
    // tasks have been awaited.
    const QDateTime from = day.from.toQDateTimeUtc();
    const QDateTime to = day.to.toQDateTimeUtc();
    const std::optional<QDateTime> desde = sessionsFrom.toQDateTimeUtc();
    const std::optional<QDateTime> hasta = to;
    const QString professional = *professionalId;
    const std::optional<QString> anyPatient;

    // The three requests go out together; each is waited for before a failure
    // is passed on, so none outlives the fetch unobserved.
    core::Task<QList<ReservationDto>> pendingTask = _s.staffAgenda->loadPendingRequests();
    core::Task<models::PagedResultDto<ReservationDto>> reservationsTask =
        _s.booking->getReservations(from, to, professional);
    core::Task<models::PagedResultDto<SesionDto>> sesionesTask = _s.sesiones->list(anyPatient, desde, hasta);
    std::exception_ptr failure;
    std::optional<QList<ReservationDto>> pending;
    QList<ReservationDto> reservations;
    QList<SesionDto> sesiones;
    // The requests are a part of their own: failing, they take their card
    // only (it says so), not the day.
    try {
        pending = co_await std::move(pendingTask);
    } catch (...) {
        pending.reset();
    }
    try {
        const models::PagedResultDto<ReservationDto> page = co_await std::move(reservationsTask);
        reservations = page.items();
    } catch (...) {
        // The first failure is the one reported. It is not thrown here, because the sessions
        // request still has to be awaited.
        if (!failure)
            failure = std::current_exception();
    }
    try {
        const models::PagedResultDto<SesionDto> page = co_await std::move(sesionesTask);
        sesiones = page.items();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure)
        std::rethrow_exception(failure);

    // When the requests could not be read, the list from before is kept and only this flag
    // changes.
    _requestsUnread = !pending;
    if (pending) {
        QList<TodayRequest> requests;
        for (const ReservationDto &reservation : std::as_const(*pending))
            requests.append(_toRequest(reservation));
        _requests = requests;
    }

    QSet<QString> dayReservationIds;
    for (const ReservationDto &reservation : std::as_const(reservations))
        dayReservationIds.insert(reservation.id());
    // A note that could not be read takes nothing but its own session's
    // state: the day shows, and that row says its note could not be read.
    const int generation = ++_fetchGeneration;
    const DraftLookups drafts = co_await _draftSessions(sesiones, dayReservationIds);
    if (!alive)
        co_return;
    if (generation == _fetchGeneration) {
        _dayReservations = reservations;
        _daySesiones = sesiones;
        _lookups = drafts;
    }
    applyDay(reservations, sesiones, drafts.toReview, now, drafts.moreOfTheDay, drafts.unread);
    // Has to follow applyDay(), which chooses the session whose patient is read here. applyDay()
    // has already notified, so the day can appear first and the patient's details arrive with the
    // notification below.
    co_await _loadNextPatient();
    if (alive)
        notifyListeners();
}

core::Task<> TodayViewModel::retryRequests()
{
    // A second tap while a retry is running does nothing.
    if (retryingRequests() || !_s.staffAgenda)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    setBusyFor(requestsKey(), true);
    std::optional<QList<ReservationDto>> pending;
    try {
        pending = co_await _s.staffAgenda->loadPendingRequests();
    } catch (...) {
        pending.reset();
    }
    if (!alive)
        co_return;
    // Reached on success and on failure alike, since the catch above swallows the error; otherwise
    // the card would stay busy and the guard at the top would block further retries.
    setBusyFor(requestsKey(), false);
    if (!pending) {
        notifyListeners();
        tellOnPage(QStringLiteral("Todavía no se pudieron cargar las solicitudes."));
        co_return;
    }
    _adoptRequests(*pending);
}

// Replaces the whole list and clears the unread mark. Both the agenda's signal and a successful
// retry end here, so the card is updated in the same way from either.
void TodayViewModel::_adoptRequests(const QList<ReservationDto> &pending)
{
    QList<TodayRequest> requests;
    for (const ReservationDto &reservation : pending)
        requests.append(_toRequest(reservation));
    _requests = requests;
    _requestsUnread = false;
    notifyListeners();
}

// Puts a whole day in place without suspending, so the page does not see new sessions beside an
// old next session. It fetches nothing: the time and the data are all passed in.
void TodayViewModel::applyDay(const QList<ReservationDto> &reservations, const QList<SesionDto> &sesiones,
                              const QList<SesionDto> &drafts, core::Instant now, const QSet<QString> &dayDraftIds,
                              const QSet<QString> &unread)
{
    _unreadNotes = unread;
    QList<TodayNoteToReview> notes;
    // Starts from the ids that only mark rows of the day and adds the drafts to review. An id
    // given only in dayDraftIds marks its row as a note to review but adds nothing to the notes
    // list.
    QSet<QString> draftIds = dayDraftIds;
    for (const SesionDto &draft : drafts) {
        notes.append(TodayNoteToReview{draft.id(), orPaciente(draft.pacienteNombre()), _noteWhen(draft, now)});
        draftIds.insert(draft.id());
    }
    _notesToReview = notes;
    _sessions = _map(reservations, sesiones, draftIds, now, unread);
    // _nextSession is a copy of a row, so it has to be chosen again whenever the rows are rebuilt.
    // Without the reset, a finished day would keep showing the earlier session.
    _nextSession.reset();
    for (const TodaySession &session : std::as_const(_sessions))
        if (session.status == TodaySessionStatus::next) {
            _nextSession = session;
            break;
        }
    notifyListeners();
}

core::Task<> TodayViewModel::_loadCreditos()
{
    const core::AliveToken::Guard alive = aliveGuard();
    try {
        const models::MisCreditosDto creditos = co_await _s.creditos->getMios();
        if (!alive)
            co_return;
        // The percentage and the balance come from the same answer, so the two figures on the
        // banner agree with each other.
        _creditsUsedPercent = CreditosFormat::porcentajeConsumido(creditos.consumidos(), creditos.totalCargado());
        _creditsBalanceLabel = CreditosFormat::creditos(creditos.saldo());
    } catch (...) {
        // The banner keeps what it showed.
    }
}

core::Task<> TodayViewModel::_loadNoAvailabilityBanner()
{
    const core::AliveToken::Guard alive = aliveGuard();
    bool offers = true;
    try {
        offers = co_await _s.staffAgenda->hasOfferedHours();
    } catch (...) {
        // An answer that could not be read counts as hours being offered. The banner then appears
        // only on a definite no, and a failed request does not tell therapists that they lack
        // availability.
        offers = true;
    }
    if (alive)
        _showNoAvailabilityBanner = !offers;
}

std::optional<QString> TodayViewModel::_nextPacienteId() const
{
    if (!_nextSession)
        return std::nullopt;
    // _map() has already preferred the recorded session's patient over the reservation's, so the
    // row is asked first.
    if (_nextSession->pacienteId)
        return _nextSession->pacienteId;
    return _nextSession->reservation ? _nextSession->reservation->pacienteId() : std::nullopt;
}

// These fields describe one patient and are cleared together, so the card does not mix the recap
// of one with the name of another.
void TodayViewModel::_clearNextPatient()
{
    _nextPatient.reset();
    _recap.reset();
    _nextPatientFullName.reset();
    _recapSesionId.reset();
    _sessionNumber.reset();
    _templateName.reset();
    _isFirstSession = false;
}

// Empties the data of the day but leaves the greeting, the date and the credits, which do not
// depend on a professional. It does not notify; the caller does.
void TodayViewModel::_clearDay()
{
    _requests.clear();
    _requestsUnread = false;
    _notesToReview.clear();
    _unreadNotes.clear();
    _lookups = DraftLookups();
    _dayReservations.clear();
    _daySesiones.clear();
    // Makes a draft lookup that is still running out of date, so that it does not store its older
    // day over the cleared fields.
    ++_fetchGeneration;
    _sessions.clear();
    _showNoAvailabilityBanner = false;
    _nextSession.reset();
    _clearNextPatient();
}

core::Task<> TodayViewModel::_loadNextPatient()
{
    const core::AliveToken::Guard alive = aliveGuard();
    // Cleared before the request goes out. While it runs, and if it fails, the card shows the name
    // on the reservation and no details of the previous patient.
    _clearNextPatient();
    const std::optional<QString> pacienteId = _nextPacienteId();
    if (!pacienteId || pacienteId->isEmpty())
        co_return;
    std::optional<PacienteListaDto> patient;
    try {
        const QString id = *pacienteId;
        patient = co_await _s.pacientes->get(id);
    } catch (...) {
        patient.reset();
    }
    if (!alive || !patient)
        co_return;
    _nextPatient = patient;
    _nextPatientFullName = trimmedText(patient->nombreCompleto());
    // The coming session is one more than those already held: a patient with 4 gets "Sesión 5",
    // and one with 0 gets number 1 and is marked as a first session.
    _sessionNumber = patient->cantidadSesiones() + 1;
    _templateName = patient->plantillaNombre();
    _isFirstSession = patient->cantidadSesiones() == 0;
    _recap = trimmedText(patient->resumenUltimaSesion());
    // When the last session has no summary, the first recent one with text that is not blank is
    // used, in the order of the record.
    if (!_recap)
        for (const auto &reciente : patient->sesionesRecientes())
            if (const std::optional<QString> resumen = trimmedText(reciente.resumen())) {
                _recap = resumen;
                break;
            }
    _recapSesionId = trimmedText(patient->ultimaSesionId());
    if (!_recapSesionId && !patient->sesionesRecientes().isEmpty())
        _recapSesionId = patient->sesionesRecientes().first().id();
}

// ---- Notices and resume ------------------------------------------------------------------

core::Task<> TodayViewModel::mostrarCierresAutomaticosPendientes()
{
    // Both a load and a resume can start this. The flag keeps a second run from asking about the
    // same sessions while a dialog is still open.
    if (_noticesRunning || !_s.sesiones || !_s.dialogs)
        co_return;
    _noticesRunning = true;
    const core::AliveToken::Guard alive = aliveGuard();
    try {
        const QList<SesionDto> list = co_await _s.sesiones->cierresAutomaticosPendientes();
        // The notices are shown one at a time, each waiting for the previous dialog to close and
        // its session to be marked as seen.
        for (const SesionDto &sesion : list) {
            if (!alive)
                co_return;
            const QString given = sesion.pacienteNombre().value_or(QString());
            const QString name = given.trimmed().isEmpty() ? QStringLiteral("el paciente") : given;
            core::DialogRequest request;
            request.title = QStringLiteral("Sesión cerrada automáticamente");
            request.description = QStringLiteral("La sesión con ") + name + QStringLiteral(" se cerró a los ")
                                  + QString::number(autoCloseMinutes)
                                  + QStringLiteral(" minutos porque no se finalizó a tiempo. Esto evita seguir "
                                                   "consumiendo créditos.");
            request.mainButtonTitle = QStringLiteral("Entendido");
            // A tap outside does not close the dialog, so the notice is not marked as seen because
            // of a stray touch.
            request.barrierDismissible = false;
            co_await askOnPage(*_s.dialogs, request);
            if (!alive)
                co_return;
            const QString id = sesion.id();
            // Marked only after the dialog has been answered. If the page goes away while it is
            // open, the notice stays pending and is shown again by a later run.
            co_await _s.sesiones->marcarAvisoCierreVisto(id);
        }
    } catch (...) {
        // The remaining notices wait for the next run.
    }
    // The early returns above leave the flag raised, which does not matter, because they are taken
    // only once the model is gone.
    if (alive)
        _noticesRunning = false;
}

// Checks the account first, then resumes the uploads, then shows the notices. A rejected therapist
// is routed away before the other two start.
core::Task<> TodayViewModel::_onResume()
{
    if (_routedAway || !_s.accountSetup || !_s.postAuthRouter)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    try {
        const models::AccountSetupStatusDto status = co_await _s.accountSetup->getStatus();
        if (!alive)
            co_return;
        if (status.isTherapist() && status.isRejected()) {
            // Raised before the routing is awaited, so another resume in the meantime does not
            // route a second time. It stays raised once the routing has succeeded.
            _routedAway = true;
            co_await _s.postAuthRouter->routeAfterLogin();
            co_return;
        }
    } catch (...) {
        // A failed check or routing goes on with the uploads and the notices;
        // the next resume checks again.
        if (alive)
            _routedAway = false;
    }
    if (!alive)
        co_return;
    if (_s.uploadQueue)
        co_await _s.uploadQueue->onAppResumed();
    if (!alive)
        co_return;
    // Comes after the uploads have been handled, and returns at once if a load is already showing
    // the notices.
    co_await mostrarCierresAutomaticosPendientes();
}
