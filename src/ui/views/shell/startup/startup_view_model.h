#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"

#include <QUrl>

#include <optional>

class AuthService;
class BookingFlowService;
class PostAuthRouter;

namespace core {
class NavigationService;
}

// Decides where the application opens: the intake link it was launched with
// is captured for the patient side, an account without a usable session goes
// to the login screen, and a signed-in account to the first screen the
// post-sign-in routing chooses. A load that failed while the session stands
// (an error status, an answer that cannot be read, no connection) chooses no
// screen: the splash says so and offers to try again. Any other failure, or
// a session that ended meanwhile, ends on the login screen.
class APP_EXPORT StartupViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    // Services from the locator; the launch address from the process's
    // arguments unless one is given.
    explicit StartupViewModel(QObject *parent = nullptr);
    StartupViewModel(QUrl launchAddress, QObject *parent = nullptr);

    core::Task<> runStartupLogic();
    // "Reintentar" after a failed load: the decision runs again from the start.
    core::Task<> retry();

    // Why no screen could be chosen: a load failed. None while deciding.
    std::optional<QString> failureText() const { return _failureText; }
    static QString failureLead() { return QStringLiteral("No pudimos abrir tu cuenta. "); }

    // What the splash says it waits for: the system keyring's unlock prompt
    // while it is on screen and unanswered; empty otherwise.
    QString waitingFor() const;

private:
    core::Task<> decideOrShowFailure();
    core::Task<> decide();
    core::Task<> prefillContactData();
    void showLogin();

    core::NavigationService &_navigation;
    AuthService &_auth;
    BookingFlowService &_flow;
    PostAuthRouter &_router;
    QUrl _launchAddress;
    std::optional<QString> _failureText;
    bool _deciding = false;
};
