#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"

#include <QMetaObject>

class AccountSetupApiService;
class AuthService;
class PostAuthRouter;

namespace core {
class AppLifecycle;
class NavigationService;
}

// The review notice of a professional account: the account's status is asked
// again when the screen opens and whenever the application comes back to the
// foreground. Once the account is a therapist that is not rejected, the
// post-sign-in routing opens the therapist's first screen; until then the
// screen shows the texts of an application under review or, when rejected, of
// an account not enabled. A check that failed is the page's failed load: it
// says so with "Reintentar", states no status it did not read, and the next
// resume tries again.
class APP_EXPORT InReviewViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString contentKey() { return QStringLiteral("content"); }

    // Services from the locator; `lifecycle` when given, else the locator's
    // (when registered).
    explicit InReviewViewModel(QObject *parent = nullptr);
    InReviewViewModel(core::AppLifecycle *lifecycle, QObject *parent = nullptr);
    ~InReviewViewModel() override;

    bool rejected() const { return _rejected; }
    bool leaving() const { return _leaving; }

    // The view calls it once its view model is ready.
    void initialise();
    // One check of the status, under the page's load.
    core::Task<> refreshStatus();
    QString pageLoadKey() const override { return contentKey(); }
    core::Task<> reload() override { return refreshStatus(); }
    core::Task<> logout();
    void dispose() override;

private:
    core::Task<> checkStatus();

    AuthService &_auth;
    AccountSetupApiService &_accountSetup;
    core::NavigationService &_navigation;
    PostAuthRouter &_router;
    core::AppLifecycle *_lifecycle;
    QMetaObject::Connection _lifecycleListener;
    bool _leaving = false;
    bool _rejected = false;
    // One check at a time: the focus comes back often.
    bool _checking = false;
};
