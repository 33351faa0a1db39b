#include "ui/widgets/patient_side/client_bottom_nav_model.h"

#include "core/service_locator.h"
#include "services/chat/chat_state_service.h"
#include "services/patient_side/booking_flow_service.h"
#include "text/initials.h"

#include <QRegularExpression>

ClientBottomNavModel::ClientBottomNavModel(QObject *parent) : core::BaseViewModel(parent)
{
    if (core::locator().isRegistered<ChatStateService>())
        _chat = &core::locator().get<ChatStateService>();
    _lastUnreadTotal = unreadCount();
    if (_chat)
        connect(_chat, &ChatStateService::changed, this, &ClientBottomNavModel::_onChatChanged);
    // A page's own load can rename the patient after its bar was built (the
    // portal names them as their account does): the bar follows.
    _patient = _flow();
    if (_patient)
        connect(_patient, &BookingFlowService::patientNameChanged, this, &ClientBottomNavModel::_safeNotify);
}

ClientBottomNavModel::~ClientBottomNavModel() = default;

int ClientBottomNavModel::unreadCount() const
{
    return _chat ? _chat->totalUnreadCount() : 0;
}

BookingFlowService *ClientBottomNavModel::_flow() const
{
    return core::locator().isRegistered<BookingFlowService>() ? &core::locator().get<BookingFlowService>() : nullptr;
}

QString ClientBottomNavModel::patientFirstName() const
{
    const BookingFlowService *flow = _flow();
    return flow ? flow->patientFirstName() : QStringLiteral("Paciente");
}

QString ClientBottomNavModel::patientInitials() const
{
    const BookingFlowService *flow = _flow();
    QString initials;
    if (flow)
        initials = ui::initialsOf(flow->patientName + QLatin1Char(' ') + flow->patientSurname);
    if (initials.isEmpty())
        initials = ui::firstLetter(patientFirstName()).toUpper();
    return initials;
}

QString ClientBottomNavModel::badgeText(int count)
{
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QString ClientBottomNavModel::unreadAnnouncement(int count)
{
    return QString::number(count) + QStringLiteral(" sin leer");
}

void ClientBottomNavModel::_onChatChanged()
{
    const int total = unreadCount();
    if (total == _lastUnreadTotal)
        return;
    _lastUnreadTotal = total;
    _safeNotify();
}

void ClientBottomNavModel::_safeNotify()
{
    // Coalesced to one notification per event-loop turn and delivered from
    // the event loop, never from inside a paint or a layout pass; a disposed
    // model stays silent.
    notifyListeners();
}

void ClientBottomNavModel::dispose()
{
    if (_chat)
        disconnect(_chat, &ChatStateService::changed, this, &ClientBottomNavModel::_onChatChanged);
    if (_patient)
        disconnect(_patient, &BookingFlowService::patientNameChanged, this, &ClientBottomNavModel::_safeNotify);
    core::BaseViewModel::dispose();
}

#include "moc_client_bottom_nav_model.cpp"
