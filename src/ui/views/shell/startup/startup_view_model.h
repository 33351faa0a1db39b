#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"

#include <QUrl>

class AuthService;
class BookingFlowService;
class PostAuthRouter;

namespace core {
class NavigationService;
}

// Decides where the application opens: the intake link it was launched with
// is captured for the patient side, an account without a usable session goes
// to the login screen, and a signed-in account to the first screen the
// post-sign-in routing chooses. Any failure ends on the login screen.
class APP_EXPORT StartupViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    // Services from the locator; the launch address from the process's
    // arguments unless one is given.
    explicit StartupViewModel(QObject *parent = nullptr);
    StartupViewModel(QUrl launchAddress, QObject *parent = nullptr);

    core::Task<> runStartupLogic();

    // What the splash says it waits for: the system keyring's unlock prompt
    // while it is on screen and unanswered; empty otherwise.
    QString waitingFor() const;

private:
    core::Task<> decide();
    core::Task<> prefillContactData();
    void showLogin();

    core::NavigationService &_navigation;
    AuthService &_auth;
    BookingFlowService &_flow;
    PostAuthRouter &_router;
    QUrl _launchAddress;
};
