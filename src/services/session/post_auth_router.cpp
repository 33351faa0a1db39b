#include "services/session/post_auth_router.h"

#include "core/owner_gone.h"
#include "routing/navigator_state_extension.h"
#include "routing/routes.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "services/session/account_setup_api_service.h"
#include "services/session/auth_service.h"
#include "services/agenda/booking_api_service.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/account/push_notification_service.h"

namespace {

PushNotificationService *pushIfRegistered()
{
    auto &locator = core::locator();
    return locator.isRegistered<PushNotificationService>() ? &locator.get<PushNotificationService>() : nullptr;
}

core::Task<> untilThePageCloses(core::Task<QVariant> page)
{
    co_await std::move(page);
}

// A page opened by replacement answers only when it closes, which the routing
// does not wait for. Opening it can fail at once (an unknown route, no main
// window yet): that failure is the routing's.
core::Task<> opened(core::Task<QVariant> page, const char *where)
{
    if (page.isReady()) {
        co_await std::move(page);
        co_return;
    }
    core::spawn(untilThePageCloses(std::move(page)), where);
}

} // namespace

PostAuthRouter::PostAuthRouter()
    : _flow(core::locator().get<BookingFlowService>()),
      _booking(core::locator().get<BookingApiService>()),
      _accountSetup(core::locator().get<AccountSetupApiService>()),
      _auth(core::locator().get<AuthService>()),
      _navigation(core::locator().get<core::NavigationService>()),
      _push(pushIfRegistered())
{
}

core::Task<> PostAuthRouter::routeAfterLogin()
{
    co_await _route(Navigation::clearStack);
}

core::Task<> PostAuthRouter::routeFromStartup()
{
    co_await _route(Navigation::replaceStartup);
}

core::Task<> PostAuthRouter::_route(Navigation navigation)
{
    const auto alive = _alive.guard();
    const models::AccountSetupStatusDto status = co_await _accountSetup.getStatus();
    core::ensureAlive(alive);

    // A therapist goes to the therapist's screens even when also a patient.
    if (status.isTherapist()) {
        // Tokens from before the role was granted lack it.
        if (!_auth._accessTokenHasTherapistRole()) {
            co_await _auth.refreshFirebaseSession();
            core::ensureAlive(alive);
        }
        if (status.isRejected()) {
            co_await show(QString::fromLatin1(Routes::inReviewView), navigation);
            co_return;
        }
        co_await show(QString::fromLatin1(Routes::todayView), navigation);
        core::ensureAlive(alive);
        consumePendingChatNavigation();
        if (_push) {
            if (const std::optional<QString> sesionId = _push->takeInitialSesionId())
                co_await opened(NavigatorStateExtension(_navigation).navigateToSessionNoteView(*sesionId),
                                "PostAuthRouter.openInitialSession");
        }
        co_return;
    }

    if (_flow.hasIntakeTarget() || status.isPatient()) {
        co_await _flow.loadPatientPortal(&_booking);
        core::ensureAlive(alive);
        // What could not be read (the portal, or the context of the intake
        // link) tells nothing of the patient's therapist, intake, appointments
        // or link: no role and no page is chosen from it.
        const std::exception_ptr unread = _flow.patientLoadFailure();
        const bool hasTarget = _flow.hasIntakeTarget();
        const bool hasProfessional = _flow.professional.has_value();
        if (status.needsRoleChoice()) {
            // Whether the account becomes a patient's or chooses its role
            // waits for a load that worked: the failure reaches the caller,
            // which shows it where the person is and tries again.
            if (unread)
                std::rethrow_exception(unread);
            if (!hasTarget && !hasProfessional) {
                co_await show(QString::fromLatin1(Routes::roleChooserView), navigation);
                co_return;
            }
            co_await _accountSetup.choosePatient();
            core::ensureAlive(alive);
        }
        // A patient's account without therapist nor link waits on the
        // waiting page; so does one whose load failed: that page checks again
        // by itself, says that it could not check while it cannot, and leads
        // on to the patient's page once it can.
        const std::optional<QString> page = patientPage(_flow);
        if (!page) {
            co_await show(QString::fromLatin1(Routes::waitingTherapistView), navigation);
            co_return;
        }
        co_await show(*page, navigation);
        core::ensureAlive(alive);
        consumePendingChatNavigation();
        co_return;
    }

    co_await show(QString::fromLatin1(Routes::loginView), navigation);
}

core::Task<> PostAuthRouter::show(QString path, Navigation navigation)
{
    if (navigation == Navigation::clearStack) {
        _navigation.clearStackAndShow(path);
        co_return;
    }
    co_await showFromStartup(path);
}

core::Task<> PostAuthRouter::showFromStartup(QString path)
{
    NavigatorStateExtension routes(_navigation);
    const char *where = "PostAuthRouter.routeFromStartup";
    if (path == QLatin1String(Routes::loginView))
        co_await opened(routes.replaceWithLoginView(), where);
    else if (path == QLatin1String(Routes::todayView))
        co_await opened(routes.replaceWithTodayView(), where);
    else if (path == QLatin1String(Routes::clientHomeView))
        co_await opened(routes.replaceWithClientHomeView(), where);
    else if (path == QLatin1String(Routes::clientPendingIntakeView))
        co_await opened(routes.replaceWithClientPendingIntakeView(), where);
    else if (path == QLatin1String(Routes::roleChooserView))
        co_await opened(routes.replaceWithRoleChooserView(), where);
    else if (path == QLatin1String(Routes::waitingTherapistView))
        co_await opened(routes.replaceWithWaitingTherapistView(), where);
    else if (path == QLatin1String(Routes::inReviewView))
        co_await opened(routes.replaceWithInReviewView(), where);
    else if (path == QLatin1String(Routes::professionalApplyView))
        co_await opened(routes.replaceWithProfessionalApplyView(), where);
    else
        _navigation.clearStackAndShow(path);
}

std::optional<QString> PostAuthRouter::patientPage(const BookingFlowService &flow)
{
    if (flow.patientLoadFailure())
        return std::nullopt;
    const bool hasTarget = flow.hasIntakeTarget();
    if (!flow.professional && !hasTarget)
        return std::nullopt;
    if (!flow.hasCompletedIntake && (hasTarget || flow.reservations.isEmpty()))
        return QString::fromLatin1(Routes::clientPendingIntakeView);
    return QString::fromLatin1(Routes::clientHomeView);
}

void PostAuthRouter::consumePendingChatNavigation()
{
    if (_push)
        _push->consumePendingChatNavigation();
}
