/*
 * Supplies the patient's home page with its texts, lists and actions, nearly all worked out on
 * demand from the shared booking flow service. Loading fills that flow, and the getters then
 * derive sessions, names, labels and intake answers from it on each call, so a change signal only
 * has to notify listeners for them to read fresh values. Actions write what the next page needs
 * into the flow and then navigate, without waiting for that page to close. Profile and answers
 * open as sheets or a dialog instead, and those calls do wait for the answer. Chat is optional,
 * and its getters have fallbacks for when the service is absent.
 */
#include "ui/views/patient_side/client_home/client_home_view_model.h"

#include "core/dialog_service.h"
#include "core/bool_notifier.h"
#include "core/bottom_sheet_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
#include "services/agenda/booking_api_service.h"
#include "services/chat/chat_state_service.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/session/auth_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "time/spanish_dates.h"
#include "ui/bottom_sheets/bottom_sheet_type.h"
#include "ui/views/patient_side/client_home/client_profile_sheet.h"

#include <algorithm>

namespace {

// The pushed page answers only when it closes; nobody waits for it here.
core::Task<> untilThePageCloses(core::Task<QVariant> page)
{
    // Awaiting here keeps the page's task owned until it finishes and drops its QVariant, which
    // turns it into the plain task that the core::spawn calls below are given.
    co_await std::move(page);
}

QString clockOf(const core::CivilDateTime &value)
{
    return date_labels::clockTime(value);
}

} // namespace

ClientHomeViewModel::ClientHomeViewModel(QObject *parent)
    : core::BaseViewModel(parent),
      _navigation(core::locator().get<core::NavigationService>()),
      _booking(core::locator().get<BookingApiService>()),
      _flow(core::locator().get<BookingFlowService>()),
      _auth(core::locator().get<AuthService>())
{
    // Chat is the one service checked for registration first. Whatever reads _chat must therefore
    // test it for null, as the chat getters do.
    if (core::locator().isRegistered<ChatStateService>()) {
        _chat = &core::locator().get<ChatStateService>();
        _chatConnection = connect(_chat, &ChatStateService::changed, this, [this] { _onChatChanged(); });
    }
    // The zone preference changes timeRange and sessionCardsKey without any change to the flow's
    // data, so it needs its own signal to make listeners read again.
    _zoneConnection = connect(&ClinicTime::preferDeviceLocal(), &core::BoolNotifier::valueChanged, this,
                              [this] { _onZonePreference(); });
}

ClientHomeViewModel::~ClientHomeViewModel() = default;

void ClientHomeViewModel::dispose()
{
    // Both connections go before the base class is disposed, so a late chat or zone signal cannot
    // call notifyListeners on a disposed view model.
    disconnect(_chatConnection);
    disconnect(_zoneConnection);
    core::BaseViewModel::dispose();
}

void ClientHomeViewModel::_onChatChanged()
{
    // No chat value is stored here: the unread count, preview and time label are read from the
    // service again when listeners ask.
    notifyListeners();
}

void ClientHomeViewModel::_onZonePreference()
{
    notifyListeners();
}

// ---- Derived values ---------------------------------------------------------------------

QList<models::ReservationDto> ClientHomeViewModel::upcomingSessions() const
{
    // A session stays listed until the grace period after its end has passed. If the grace were
    // 600 seconds, one ending at 10:00 would remain until just before 10:10, since an end equal to
    // the cut is already left out. Sessions in progress therefore still count as upcoming.
    const QDateTime cut = ClinicTime::nowUtc().toQDateTimeUtc().addSecs(-kUpcomingGraceSeconds);
    QList<models::ReservationDto> upcoming;
    for (const models::ReservationDto &reservation : _flow.reservations)
        if (reservation.endDate() > cut)
            upcoming.append(reservation);
    // The flow's order is not relied on, so the list is sorted by start. A stable sort keeps
    // sessions with the same start in the flow's order, so repeated calls pick the same next
    // session.
    std::stable_sort(upcoming.begin(), upcoming.end(),
                     [](const models::ReservationDto &a, const models::ReservationDto &b) {
                         return a.startDate() < b.startDate();
                     });
    return upcoming;
}

std::optional<models::ReservationDto> ClientHomeViewModel::nextSession() const
{
    const QList<models::ReservationDto> upcoming = upcomingSessions();
    if (upcoming.isEmpty())
        return std::nullopt;
    return upcoming.first();
}

QList<models::ReservationDto> ClientHomeViewModel::laterSessions() const
{
    // mid(1) gives an empty list for zero or one session, so no size check is needed.
    return upcomingSessions().mid(1);
}

QString ClientHomeViewModel::sessionCardsKey() const
{
    // Joins the values the session cards are built from, so an equal key means equal content. The
    // separator stops neighbouring fields from running together: "ab" and "c" would otherwise read
    // the same as "a" and "bc". A new value shown on the cards has to be added here, or its change
    // would leave the key as it was.
    const QChar sep(u'\x1f');
    QString key = therapistName() + sep + therapistFirstName() + sep + ClinicTime::timeZoneId() + sep
                  + QString::fromUtf8(ClinicTime::deviceZone().id())
                  + (ClinicTime::preferDeviceLocal().value() ? QStringLiteral("|device") : QStringLiteral("|clinic"));
    // A missing wall time and an empty one both write an empty field, which fits timeRange, where
    // the two are treated alike. The sessions' order is part of the key too.
    for (const models::ReservationDto &r : upcomingSessions())
        key += sep + r.id() + sep + QString::number(r.startDate().toMSecsSinceEpoch()) + sep
               + QString::number(r.endDate().toMSecsSinceEpoch()) + sep + r.localStart().value_or(QString()) + sep
               + r.localEnd().value_or(QString()) + sep + QString::number(int(r.status())) + sep
               + QString::number(int(r.modality()));
    return key;
}

QString ClientHomeViewModel::greetingName() const
{
    return _flow.patientFirstName();
}

QString ClientHomeViewModel::greeting() const
{
    // The bare greeting needs both conditions. With a name already held by the flow, a failed load
    // still greets the patient by name.
    if (failureStandsAlone() && _flow.patientName.trimmed().isEmpty())
        return QStringLiteral("Hola");
    return QStringLiteral("Hola, ") + greetingName();
}

QString ClientHomeViewModel::therapistName() const
{
    // The display name wins over the plain name, and the generic word covers a professional who is
    // not loaded or has no name, so sessionTitle can append the result unchecked.
    if (!_flow.professional)
        return QStringLiteral("Terapeuta");
    if (_flow.professional->displayName())
        return *_flow.professional->displayName();
    if (!_flow.professional->name().isEmpty())
        return _flow.professional->name();
    return QStringLiteral("Terapeuta");
}

QString ClientHomeViewModel::therapistFirstName() const
{
    return _flow.therapistFirstName();
}

QString ClientHomeViewModel::therapistInitials() const
{
    return _flow.therapistInitials();
}

bool ClientHomeViewModel::isConfirmed(const models::ReservationDto &reservation)
{
    // Only 2 and 4 count as confirmed. Any other status, including one added later, makes
    // statusLabel say "Por confirmar".
    const int status = int(reservation.status());
    return status == 2 || status == 4;
}

QString ClientHomeViewModel::statusLabel(const models::ReservationDto &reservation)
{
    return isConfirmed(reservation) ? QStringLiteral("Confirmada") : QStringLiteral("Por confirmar");
}

QString ClientHomeViewModel::modalityLabel(const models::ReservationDto &reservation)
{
    // The appointment's own modality decides: the intake's preferred modality
    // says nothing about how this session was booked.
    return int(reservation.modality()) == 1 ? QStringLiteral("Online · el link llega 1 h antes")
                                            : QStringLiteral("Presencial");
}

QString ClientHomeViewModel::shortModality(const models::ReservationDto &reservation)
{
    // Cuts at the separator modalityLabel writes: "Online · el link llega 1 h antes" becomes
    // "Online", while "Presencial" has no separator and is returned whole. Changing the separator
    // there means changing it here.
    const QString label = modalityLabel(reservation);
    const qsizetype cut = label.indexOf(QStringLiteral(" · "));
    return cut < 0 ? label : label.left(cut);
}

QString ClientHomeViewModel::sessionTitle(const models::ReservationDto &reservation) const
{
    // The next session is recognised by id, and finding it filters and sorts the list again on
    // each call.
    const std::optional<models::ReservationDto> next = nextSession();
    const QString head = next && next->id() == reservation.id() ? QStringLiteral("Próxima sesión") : QStringLiteral("Sesión");
    return head + QStringLiteral(" · con ") + therapistName();
}

QString ClientHomeViewModel::timeRange(const models::ReservationDto &reservation)
{
    QString start;
    QString end;
    // With the device's zone preferred, both ends are computed from the instants and the
    // reservation's own local texts are ignored. Otherwise those texts are used, each end falling
    // back to the clinic's wall time separately when its text is missing or empty. Local texts
    // "10:00" and "10:50" give "10:00 a 10:50".
    if (ClinicTime::preferDeviceLocal().value()) {
        start = clockOf(ClinicTime::deviceLocal(reservation.startDate()));
        end = clockOf(ClinicTime::deviceLocal(reservation.endDate()));
    } else {
        const std::optional<QString> &localStart = reservation.localStart();
        const std::optional<QString> &localEnd = reservation.localEnd();
        start = localStart && !localStart->isEmpty() ? *localStart : clockOf(ClinicTime::wall(reservation.startDate()));
        end = localEnd && !localEnd->isEmpty() ? *localEnd : clockOf(ClinicTime::wall(reservation.endDate()));
    }
    return start + QStringLiteral(" a ") + end;
}

QString ClientHomeViewModel::sessionRowName(const models::ReservationDto &reservation)
{
    return spanish_dates::spokenDay(displayStart(reservation).date()) + QStringLiteral(", ") + timeRange(reservation)
           + QStringLiteral(", ") + statusLabel(reservation);
}

QString ClientHomeViewModel::weekdayShort(QDate date)
{
    static const char *const names[] = {"Lun", "Mar", "Mié", "Jue", "Vie", "Sáb", "Dom"};
    // Qt counts Monday as 1 and Sunday as 7, and returns 0 for an invalid date. The range check
    // keeps the index inside the table: a Wednesday is 3 and reads names[2], "Mié".
    const int weekday = date.dayOfWeek();
    if (weekday < 1 || weekday > 7)
        return QString();
    return QString::fromUtf8(names[weekday - 1]);
}

core::CivilDateTime ClientHomeViewModel::displayStart(const models::ReservationDto &reservation)
{
    return ClinicTime::show(reservation.startDate());
}

bool ClientHomeViewModel::zoneDiffersAt(const models::ReservationDto &reservation)
{
    // Asks about the appointment's own instant rather than the present, because two zones can
    // agree in one season and differ in another.
    return ClinicTime::deviceZoneDiffers(core::Instant::fromQDateTime(reservation.startDate()));
}

bool ClientHomeViewModel::hasCompletedIntake() const
{
    return _flow.completedIntake.has_value();
}

QString ClientHomeViewModel::completedFormDateLabel() const
{
    // The date is left out when the intake has no creation time. When present it is shown in the
    // clinic's wall time, whatever the device preference says.
    if (!_flow.completedIntake || !_flow.completedIntake->creationTime())
        return QStringLiteral("Completado");
    return QStringLiteral("Completado el ")
           + date_labels::shortDate(ClinicTime::wall(*_flow.completedIntake->creationTime()));
}

QString ClientHomeViewModel::intakeTitle() const
{
    if (_flow.completedIntake && !_flow.completedIntake->formularioNombre().isEmpty())
        return _flow.completedIntake->formularioNombre();
    return QStringLiteral("Tus respuestas");
}

QString ClientHomeViewModel::intakeCardTitle() const
{
    // Same source as intakeTitle, but with a different fallback text, so the two are not
    // interchangeable.
    if (_flow.completedIntake && !_flow.completedIntake->formularioNombre().isEmpty())
        return _flow.completedIntake->formularioNombre();
    return QStringLiteral("Formulario de admisión");
}

QList<ClientAnswerPair> ClientHomeViewModel::intakeAnswers() const
{
    // The questions drive the result: pairs follow their order, an unanswered question still gets
    // a pair with a dash, and an answer matching no question is left out.
    QList<ClientAnswerPair> pairs;
    if (!_flow.completedIntake)
        return pairs;
    const QList<models::RespuestaPreguntaDto> &answers = _flow.completedIntake->respuestas();
    for (const models::PreguntaAdmision &question : _flow.completedIntake->preguntas()) {
        // Answers are keyed by the question's id, or by its text when it has
        // none, as the intake form writes them.
        const QString key = question.id() && !question.id()->isEmpty() ? *question.id() : question.pregunta();
        std::optional<models::RespuestaPreguntaDto> found;
        for (const models::RespuestaPreguntaDto &answer : answers)
            if (answer.preguntaId() == key) {
                // If several answers share a key, the first one in the list is shown.
                found = answer;
                break;
            }
        pairs.append({question.pregunta(), formatAnswer(found)});
    }
    return pairs;
}

QString ClientHomeViewModel::formatAnswer(const std::optional<models::RespuestaPreguntaDto> &answer)
{
    const QString dash = QStringLiteral("—");
    if (!answer)
        return dash;
    // Written text takes precedence over chosen values. Text of only spaces counts as none, so "
    // " with the values "Sí" and "No" gives "Sí, No".
    const QString text = answer->texto().value_or(QString()).trimmed();
    if (!text.isEmpty())
        return text;
    if (!answer->valores().isEmpty())
        return answer->valores().join(QStringLiteral(", "));
    return dash;
}

int ClientHomeViewModel::unreadChatCount() const
{
    return _chat ? _chat->totalUnreadCount() : 0;
}

QString ClientHomeViewModel::chatPreviewText() const
{
    if (_chat) {
        const std::optional<models::ChatConversation> latest = _chat->latestConversation();
        // A missing preview and one that is blank after trimming both fall through to the
        // invitation to write.
        if (latest && latest->lastMessagePreview()) {
            const QString preview = latest->lastMessagePreview()->trimmed();
            if (!preview.isEmpty())
                return preview;
        }
    }
    return QStringLiteral("Escribile a ") + therapistFirstName() + QStringLiteral(" para coordinar.");
}

QString ClientHomeViewModel::chatTimeLabel() const
{
    if (!_chat)
        return QString();
    const std::optional<models::ChatConversation> latest = _chat->latestConversation();
    return latest ? latest->timeLabel() : QString();
}

QString ClientHomeViewModel::profileTitle() const
{
    return client_profile_sheet::title(_flow);
}

QString ClientHomeViewModel::profileDescription() const
{
    return client_profile_sheet::description(_flow);
}

// ---- Operations -------------------------------------------------------------------------

core::Task<> ClientHomeViewModel::load()
{
    // The fetch runs under the content key, so a failure rethrown by _fetch surfaces through
    // runBusy for that part of the page.
    const QString key = contentKey();
    core::Task<> work = _fetch();
    co_await runBusy(key, std::move(work));
}

core::Task<> ClientHomeViewModel::_fetch()
{
    // The guard is taken before the wait because the view model may be destroyed during it.
    // Afterwards it has to be tested first, since reading _flow goes through this object. The
    // load's failure is read from the flow, and rethrowing it is what lets load() fail.
    const core::AliveToken::Guard alive = aliveGuard();
    co_await _flow.loadPatientPortal(&_booking);
    // The flow keeps what it held; the page says its load failed.
    if (alive && _flow.portalLoadFailure())
        std::rethrow_exception(_flow.portalLoadFailure());
}

void ClientHomeViewModel::reschedule(std::optional<models::ReservationDto> reservation)
{
    // Without an explicit reservation the next session is used. With neither, the call ends before
    // touching the flow.
    const std::optional<models::ReservationDto> target = reservation ? reservation : nextSession();
    if (!target)
        return;
    // Rescheduling and booking another open the same page with no arguments, so these two fields
    // tell the cases apart. Each operation sets its own and clears the other's, and does so before
    // navigating, so nothing is left over from an earlier visit.
    _flow.rescheduleTarget = *target;
    _flow.bookingAnother = false;
    NavigatorStateExtension navigator(_navigation);
    core::spawn(untilThePageCloses(navigator.navigateToIntakeScheduleView()), "ClientHomeViewModel.reschedule");
}

void ClientHomeViewModel::bookAnother()
{
    _flow.bookingAnother = true;
    _flow.rescheduleTarget.reset();
    NavigatorStateExtension navigator(_navigation);
    core::spawn(untilThePageCloses(navigator.navigateToIntakeScheduleView()), "ClientHomeViewModel.bookAnother");
}

void ClientHomeViewModel::openChat()
{
    // The thread is chosen from the next session, then from the flow's current reservation. If
    // neither exists, or the chosen one has an empty id, the general chat page opens.
    std::optional<models::ReservationDto> reservation = nextSession();
    if (!reservation)
        reservation = _flow.currentReservation;
    NavigatorStateExtension navigator(_navigation);
    if (reservation && !reservation->id().isEmpty()) {
        const QString id = reservation->id();
        core::spawn(untilThePageCloses(navigator.navigateToChatThreadView(id)), "ClientHomeViewModel.openChat");
        return;
    }
    core::spawn(untilThePageCloses(navigator.navigateToChatView()), "ClientHomeViewModel.openChat");
}

void ClientHomeViewModel::openSessions()
{
    NavigatorStateExtension navigator(_navigation);
    core::spawn(untilThePageCloses(navigator.navigateToClientSessionsView()), "ClientHomeViewModel.openSessions");
}

core::Task<> ClientHomeViewModel::openAnswers(bool asDialog)
{
    if (!hasCompletedIntake())
        co_return;
    const QString title = intakeTitle();
    const QList<ClientAnswerPair> pairs = intakeAnswers();
    // The dialog needs both the caller's request and a factory. Without a factory the answers
    // still appear, in the bottom sheet below.
    if (asDialog && _answersDialogFactory) {
        QWidget *dialog = _answersDialogFactory(title, pairs);
        DesktopDialogService &dialogs = core::locator().get<DesktopDialogService>();
        core::Task<std::optional<QVariant>> shown = dialogs.showDialog(dialog);
        co_await std::move(shown);
        co_return;
    }
    QStringList texts;
    // Each question sits above its answer, with a blank line between pairs. Since unanswered
    // questions keep their dash, "Sin respuestas" appears only when the intake has no questions at
    // all.
    for (const ClientAnswerPair &pair : pairs)
        texts << pair.question + QLatin1Char('\n') + pair.answer;
    core::SheetRequest request;
    request.title = title;
    request.description = texts.isEmpty() ? QStringLiteral("Sin respuestas") : texts.join(QStringLiteral("\n\n"));
    const int type = int(BottomSheetType::notice);
    core::BottomSheetService &sheets = core::locator().get<core::BottomSheetService>();
    core::Task<std::optional<core::SheetResponse>> shown = sheets.showCustomSheet(type, request);
    co_await std::move(shown);
}

core::Task<> ClientHomeViewModel::openProfile()
{
    // The request is built from the flow at the moment of opening, so the sheet reflects the data
    // held then.
    core::SheetRequest request = client_profile_sheet::request(_flow);
    // The sheet service is looked up when the sheet opens.
    core::BottomSheetService &sheets = core::locator().get<core::BottomSheetService>();
    core::DialogService &dialogs = core::locator().get<core::DialogService>();
    core::Task<> opening = client_profile_sheet::open(&sheets, &dialogs, &_auth, &_navigation, std::move(request));
    co_await std::move(opening);
}

void ClientHomeViewModel::openNotifications()
{
    // The header's bell has no destination yet.
}

void ClientHomeViewModel::selectTab(ClientTab tab)
{
    // Home does nothing because this is already that page. Profile is a coroutine, so it is
    // spawned and the tab handler returns at once.
    switch (tab) {
    case ClientTab::home:
        return;
    case ClientTab::sessions:
        openSessions();
        return;
    case ClientTab::chat:
        openChat();
        return;
    case ClientTab::profile:
        core::spawn(openProfile(), "ClientHomeViewModel.openProfile");
        return;
    }
}

#include "moc_client_home_view_model.cpp"
