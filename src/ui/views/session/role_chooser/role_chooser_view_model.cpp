#include "ui/views/session/role_chooser/role_chooser_view_model.h"

#include "services/session/sign_out_flow.h"
#include "core/dialog_service.h"
#include "routing/navigator_state_extension.h"
#include "routing/routes.h"
#include "core/http_failure.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "services/session/account_setup_api_service.h"
#include "services/session/api_service.h"
#include "services/session/auth_service.h"
#include "services/agenda/booking_api_service.h"
#include "services/patient_side/booking_flow_service.h"

namespace {

// The application page answers only when it closes; nobody waits for that.
core::Task<> untilThePageCloses(core::Task<QVariant> page)
{
    co_await std::move(page);
}

} // namespace

QString RoleChooserViewModel::failureReserve()
{
    // The longest plain reasons: a server that failed without a word of its
    // own, and one that could not be reached.
    core::HttpResponse answer;
    answer.status = 503;
    const QString failed = ApiService::plainMessageFor(core::HttpFailure(core::HttpFailureKind::badResponse, QString(), answer));
    const QString unreachable =
        ApiService::plainMessageFor(core::HttpFailure(core::HttpFailureKind::connectionError, QString()));
    // And a choice sent whose connection closed before the answer: it may
    // have been taken, and the reason says so.
    core::HttpFailure cut(core::HttpFailureKind::connectionError, QString());
    core::HttpRequest sent;
    sent.method = "POST";
    sent.path = QStringLiteral("api/app/account");
    cut.setRequest(sent);
    cut.setRequestWentOut(true);
    const QString unknown = ApiService::plainMessageFor(cut);
    QString longest = failed.size() >= unreachable.size() ? failed : unreachable;
    if (unknown.size() > longest.size())
        longest = unknown;
    return longest;
}

RoleChooserViewModel::RoleChooserViewModel(QObject *parent)
    : core::BaseViewModel(parent),
      _accountSetup(core::locator().get<AccountSetupApiService>()),
      _auth(core::locator().get<AuthService>()),
      _flow(core::locator().get<BookingFlowService>()),
      _booking(core::locator().get<BookingApiService>()),
      _navigation(core::locator().get<core::NavigationService>())
{
}

core::Task<> RoleChooserViewModel::choosePatient()
{
    if (busy(patientKey()))
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    _error.reset();
    setBusyFor(patientKey(), true);
    std::exception_ptr failure;
    try {
        co_await savePatientChoice();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure)
        _error = ApiService::messageFrom(failure);
    setBusyFor(patientKey(), false);
}

core::Task<> RoleChooserViewModel::savePatientChoice()
{
    const core::AliveToken::Guard alive = aliveGuard();
    co_await _accountSetup.choosePatient();
    if (!alive)
        co_return;
    // The intake link the patient came with, not the therapist's page that
    // the portal fills in: a patient with a therapist and an appointment but
    // no link goes home.
    const bool cameWithIntakeLink = _flow.hasIntakeTarget();
    co_await _flow.loadPatientPortal(&_booking);
    if (!alive)
        co_return;
    // A portal or link that could not be read tells nothing of the therapist,
    // the intake or the appointments: no page is chosen from it. The failure
    // shows here, and "Soy paciente" tries again.
    if (const std::exception_ptr unread = _flow.patientLoadFailure())
        std::rethrow_exception(unread);
    if (!_flow.professional && !_flow.hasIntakeTarget()) {
        _navigation.clearStackAndShow(QString::fromLatin1(Routes::waitingTherapistView));
        co_return;
    }
    QString route;
    if (cameWithIntakeLink && !_flow.hasCompletedIntake)
        route = QString::fromLatin1(Routes::clientPendingIntakeView);
    else if (!_flow.reservations.isEmpty())
        route = QString::fromLatin1(Routes::clientHomeView);
    else if (_flow.hasCompletedIntake)
        route = QString::fromLatin1(Routes::clientHomeView);
    else
        route = QString::fromLatin1(Routes::clientPendingIntakeView);
    _navigation.clearStackAndShow(route);
}

void RoleChooserViewModel::chooseProfessional()
{
    core::spawn(untilThePageCloses(NavigatorStateExtension(_navigation).navigateToProfessionalApplyView()),
                "RoleChooserViewModel.chooseProfessional");
}

core::Task<> RoleChooserViewModel::logout()
{
    co_await SignOutFlow::signOut(core::locator().get<core::DialogService>(), _auth, &_navigation);
}

#include "moc_role_chooser_view_model.cpp"
