#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>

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
    // choice shows nothing and reaches the caller.
    core::Task<> routeAfterLogin();
    // From the start-up screen: the chosen screen in its place.
    core::Task<> routeFromStartup();

    // How the start-up screen is replaced with `path`: the route's replace
    // method, or a clear-and-show for a path without one.
    core::Task<> showFromStartup(QString path);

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
