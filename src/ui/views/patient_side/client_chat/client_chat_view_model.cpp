/*
 * Turns the state of the shared booking flow into texts for the chat page and carries its actions
 * back. The getters keep no copy: they read the flow at call time, so a view has to ask again
 * after each notification. The appointment texts all start from latestReservation(), and the two
 * turn card lines are cut out of requestDateLabel(). Sending writes into the flow and then
 * notifies, while the navigation methods start a page task in the background and return at once.
 * dispose() ends the link to the time zone preference.
 */
#include "ui/views/patient_side/client_chat/client_chat_view_model.h"

#include "core/bool_notifier.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
#include "routing/routes.h"
#include "services/patient_side/booking_flow_service.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "ui/widgets/common/text_controller.h"

#include <algorithm>

namespace {

// Drops the QVariant a page task ends with, which gives core::spawn a task without a result.
core::Task<> untilThePageCloses(core::Task<QVariant> page)
{
    co_await std::move(page);
}

} // namespace

ClientChatViewModel::ClientChatViewModel(QObject *parent)
    : core::BaseViewModel(parent),
      _navigation(core::locator().get<core::NavigationService>()),
      _flow(core::locator().get<BookingFlowService>()),
      _messageController(new TextController(QString(), this))
{
    // Seeding comes before any reader can call messages(), so the first read already finds the
    // opening lines.
    _flow.ensurePrototypeChatSeeded();
    // The appointment labels are computed through ClinicTime at call time, so a change of this
    // preference alters them without any change in the flow. Listeners have to be told to read
    // them again.
    _zoneConnection = connect(&ClinicTime::preferDeviceLocal(), &core::BoolNotifier::valueChanged, this,
                              [this] { notifyListeners(); });
}

ClientChatViewModel::~ClientChatViewModel() = default;

void ClientChatViewModel::dispose()
{
    // Cut before the base class is disposed, so a later change of the zone preference cannot call
    // notifyListeners() on a disposed model.
    disconnect(_zoneConnection);
    core::BaseViewModel::dispose();
}

QList<models::ClientChatMessage> ClientChatViewModel::messages() const
{
    // Reverses a copy; the flow's own list keeps its order. Stored lines A, B, C come back as C,
    // B, A.
    QList<models::ClientChatMessage> newestFirst = _flow.chatMessages;
    std::reverse(newestFirst.begin(), newestFirst.end());
    return newestFirst;
}

std::optional<models::ReservationDto> ClientChatViewModel::latestReservation() const
{
    // The last entry of the list wins over currentReservation, which counts only while the list is
    // empty. Both can be missing, so callers must check the result.
    if (!_flow.reservations.isEmpty())
        return _flow.reservations.last();
    return _flow.currentReservation;
}

QString ClientChatViewModel::therapistName() const
{
    if (!_flow.professional)
        return QStringLiteral("Terapeuta");
    // An absent or empty display name falls through to the plain name, and an empty plain name to
    // the generic word.
    if (_flow.professional->displayName() && !_flow.professional->displayName()->isEmpty())
        return *_flow.professional->displayName();
    if (!_flow.professional->name().isEmpty())
        return _flow.professional->name();
    return QStringLiteral("Terapeuta");
}

QString ClientChatViewModel::therapistFirstName() const
{
    return _flow.therapistFirstName();
}

QString ClientChatViewModel::therapistInitials() const
{
    return _flow.therapistInitials();
}

QString ClientChatViewModel::specialty() const
{
    // Trimming serves the test alone: a specialty of blanks gives "Consulta", while a real one is
    // returned with its spaces.
    if (_flow.professional && _flow.professional->specialty() && !_flow.professional->specialty()->trimmed().isEmpty())
        return *_flow.professional->specialty();
    return QStringLiteral("Consulta");
}

QString ClientChatViewModel::therapistSubtitle() const
{
    if (!_flow.professional || !_flow.professional->specialty())
        return QString();
    return _flow.professional->specialty()->trimmed();
}

QString ClientChatViewModel::crisisBanner() const
{
    return QStringLiteral("Este chat es para coordinar turnos con ") + therapistFirstName()
           + QStringLiteral(". Si es una emergencia, llama al 911 o a tu línea de crisis local.");
}

bool ClientChatViewModel::requestConfirmed() const
{
    const std::optional<models::ReservationDto> latest = latestReservation();
    if (!latest)
        return false;
    // Status values 2 and 4 count as confirmed. Any other value, like a missing reservation, makes
    // requestStatusLabel() say "Pendiente".
    const int status = int(latest->status());
    return status == 2 || status == 4;
}

QString ClientChatViewModel::requestStatusLabel() const
{
    return requestConfirmed() ? QStringLiteral("Confirmada") : QStringLiteral("Pendiente");
}

QString ClientChatViewModel::requestDateLabel() const
{
    const std::optional<models::ReservationDto> latest = latestReservation();
    if (!latest)
        return QStringLiteral("Turno solicitado");
    const core::CivilDateTime start = ClinicTime::show(latest->startDate());
    const core::CivilDateTime end = ClinicTime::show(latest->endDate());
    // turnDayLine() and turnTimeLine() split this text at its first " · ", so changing the
    // separator here means changing it there too.
    return date_labels::longDate(start) + QStringLiteral(" · ") + date_labels::clockTime(start) + QStringLiteral(" a ")
           + date_labels::clockTime(end);
}

QString ClientChatViewModel::requestMeta() const
{
    QString form = QStringLiteral("Formulario");
    // The form held by the flow takes precedence over the name stored with a completed intake; the
    // generic word remains when neither exists.
    if (_flow.form)
        form = _flow.form->nombre();
    else if (_flow.completedIntake)
        form = _flow.completedIntake->formularioNombre();
    return _flow.modality + QStringLiteral(" · ") + form;
}

bool ClientChatViewModel::deviceZoneDiffers() const
{
    const std::optional<models::ReservationDto> latest = latestReservation();
    return latest && ClinicTime::deviceZoneDiffers(core::Instant::fromQDateTime(latest->startDate()));
}

QString ClientChatViewModel::turnDayLine() const
{
    const QString label = requestDateLabel();
    // Without a reservation the label has no separator: "Turno solicitado" becomes the whole day
    // line and the time line is empty.
    QString day = label.section(QStringLiteral(" · "), 0, 0);
    if (!day.isEmpty())
        day[0] = day[0].toUpper();
    return day;
}

QString ClientChatViewModel::turnTimeLine() const
{
    return requestDateLabel().section(QStringLiteral(" · "), 1);
}

QString ClientChatViewModel::timeLabel(const models::ClientChatMessage &message)
{
    return message.sentAt().toString(QStringLiteral("HH:mm"));
}

void ClientChatViewModel::send()
{
    // Blank text adds nothing; the field is emptied either way.
    _flow.sendChatMessage(_messageController->text());
    _messageController->clear();
    notifyListeners();
}

void ClientChatViewModel::reschedule()
{
    const std::optional<models::ReservationDto> latest = latestReservation();
    if (!latest)
        return;
    // The flow must know which appointment is being moved before the schedule page opens, and must
    // not take it for an additional booking.
    _flow.rescheduleTarget = *latest;
    _flow.bookingAnother = false;
    NavigatorStateExtension navigator(_navigation);
    core::spawn(untilThePageCloses(navigator.navigateToIntakeScheduleView()), "ClientChatViewModel.reschedule");
}

void ClientChatViewModel::goBack()
{
    // With the home page directly beneath, going back returns to it. Otherwise this page is
    // replaced by home, so the chat does not stay beneath it.
    if (_navigation.previousRoute() == QLatin1String(Routes::clientHomeView)) {
        _navigation.backFrom(this);
        return;
    }
    NavigatorStateExtension navigator(_navigation);
    core::spawn(untilThePageCloses(navigator.replaceWithClientHomeView()), "ClientChatViewModel.goBack");
}

void ClientChatViewModel::selectTab(ClientTab tab)
{
    switch (tab) {
    case ClientTab::home:
    case ClientTab::profile:
        goBack();
        return;
    case ClientTab::sessions: {
        NavigatorStateExtension navigator(_navigation);
        core::spawn(untilThePageCloses(navigator.navigateToClientSessionsView()), "ClientChatViewModel.selectTab");
        return;
    }
    case ClientTab::chat:
        return;
    }
}

#include "moc_client_chat_view_model.cpp"
