#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>

#include <optional>

class AccountSetupApiService;
class AuthService;
class BookingApiService;
class BookingFlowService;
class PushNotificationService;

namespace core {
class NavigationService;
}

// Chooses the first screen of a signed-in account from its setup status on
// the server, the token's roles, the intake link the application was opened
// with and the patient's portal: the therapist's day or the review notice, the
// role choice, or one of the patient's screens (login when nothing fits).
// After a sign-in it clears the stack; from the start-up screen it replaces
// that screen.
class APP_EXPORT PostAuthRouter
{
public:
    // Takes its services from the locator; the push service only when it is
    // registered.
    PostAuthRouter();

    // After a sign-in, an onboarding step or a resume: the chosen screen
    // alone on the stack. A failed status check, session renewal or role
    // choice shows nothing and reaches the caller; so does a portal or
    // intake link that could not be read for an account without a role
    // (nothing says which role it has). A patient's account whose portal or
    // link could not be read goes to the waiting page, which checks again.
    core::Task<> routeAfterLogin();
    // From the start-up screen: the chosen screen in its place.
    core::Task<> routeFromStartup();

    // How the start-up screen is replaced with `path`: the route's replace
    // method, or a clear-and-show for a path without one.
    core::Task<> showFromStartup(QString path);

    // The patient's page the booking flow's last load points to: the pending
    // intake while the intake is not sent and a link is held or no
    // appointment exists, else the patient's home. None while that load
    // failed (nothing is known to choose from) and when the account has
    // neither a therapist nor a link (the waiting page's case).
    static std::optional<QString> patientPage(const BookingFlowService &flow);

private:
    enum class Navigation { clearStack, replaceStartup };

    core::Task<> _route(Navigation navigation);
    core::Task<> show(QString path, Navigation navigation);
    void consumePendingChatNavigation();

    BookingFlowService &_flow;
    BookingApiService &_booking;
    AccountSetupApiService &_accountSetup;
    AuthService &_auth;
    core::NavigationService &_navigation;
    PushNotificationService *_push;
    // Coroutines check it after each suspension (core::OwnerGone once gone).
    core::AliveToken _alive;
};
