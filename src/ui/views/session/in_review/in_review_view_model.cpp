/*
 * Reads the account's status and decides whether the user stays on the review page or is routed
 * onwards. initialise() starts the first check and listens for the application resuming; both lead
 * to refreshStatus(), which runs checkStatus() as the page's load. Two flags guard the way in:
 * _checking while a request is out, _leaving while routing or signing out. Coroutines take an
 * alive guard before waiting and test it before touching members again.
 */
#include "ui/views/session/in_review/in_review_view_model.h"

#include "services/session/sign_out_flow.h"
#include "core/dialog_service.h"
#include "routing/routes.h"
#include "core/app_lifecycle.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "models/session/account_setup_dto.h"
#include "services/session/account_setup_api_service.h"
#include "services/session/auth_service.h"
#include "services/session/post_auth_router.h"

#include <exception>

namespace {

core::AppLifecycle *lifecycleFromLocator()
{
    // Null when no lifecycle is registered; initialise() then makes its first check and simply
    // does not listen for resumes.
    return core::locator().isRegistered<core::AppLifecycle>() ? &core::locator().get<core::AppLifecycle>() : nullptr;
}

} // namespace

InReviewViewModel::InReviewViewModel(QObject *parent) : InReviewViewModel(lifecycleFromLocator(), parent) {}

InReviewViewModel::InReviewViewModel(core::AppLifecycle *lifecycle, QObject *parent)
    : core::BaseViewModel(parent),
      _auth(core::locator().get<AuthService>()),
      _accountSetup(core::locator().get<AccountSetupApiService>()),
      _navigation(core::locator().get<core::NavigationService>()),
      _router(core::locator().get<PostAuthRouter>()),
      _lifecycle(lifecycle)
{
}

InReviewViewModel::~InReviewViewModel()
{
    QObject::disconnect(_lifecycleListener);
}

void InReviewViewModel::initialise()
{
    // A second call does not connect again, which would double the checks on each resume, but it
    // does ask for another check.
    if (!_lifecycleListener && _lifecycle) {
        _lifecycleListener = connect(_lifecycle, &core::AppLifecycle::stateChanged, this,
                                     [this](core::AppLifecycleState state) {
                                         if (state == core::AppLifecycleState::Resumed)
                                             core::spawn(refreshStatus(), "InReviewViewModel.refreshStatus");
                                     });
    }
    core::spawn(refreshStatus(), "InReviewViewModel.initialise");
}

core::Task<> InReviewViewModel::refreshStatus()
{
    // Dropped, not queued: a resume during a check or while leaving starts nothing.
    if (_leaving || _checking)
        co_return;
    core::Task<> work = checkStatus();
    co_await runBusy(contentKey(), std::move(work));
}

core::Task<> InReviewViewModel::checkStatus()
{
    const core::AliveToken::Guard alive = aliveGuard();
    _checking = true;
    // Holds the error until the flags are reset; rethrown at once, it would leave _checking true
    // and block every later check.
    std::exception_ptr failure;
    try {
        const models::AccountSetupStatusDto status = co_await _accountSetup.getStatus();
        if (!alive)
            co_return;
        _checking = false;
        if (status.isTherapist() && !status.isRejected()) {
            // Approved: the therapist's first screen replaces this one.
            _leaving = true;
            // A failure while routing also lands in the catch below, which is why _leaving is
            // taken back there.
            co_await _router.routeAfterLogin();
            co_return;
        }
        _rejected = status.isRejected();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    _checking = false;
    if (failure) {
        // Still here: the status stays unknown (or as last read) beside the failure.
        _leaving = false;
        std::rethrow_exception(failure);
    }
    notifyListeners();
}

core::Task<> InReviewViewModel::logout()
{
    const core::AliveToken::Guard alive = aliveGuard();
    _leaving = true;
    // Stays true after a successful sign-out, so a later resume asks for no status.
    const bool signedOut =
        co_await SignOutFlow::signOut(core::locator().get<core::DialogService>(), _auth, &_navigation);
    // Stayed: the status is checked again as before.
    if (!signedOut && alive)
        _leaving = false;
}

void InReviewViewModel::dispose()
{
    QObject::disconnect(_lifecycleListener);
    // Emptying the handle makes it test false again, as initialise() expects of a listener that is
    // not connected.
    _lifecycleListener = {};
    core::BaseViewModel::dispose();
}

#include "moc_in_review_view_model.cpp"
