/*
 * Builds the login, role chooser, application and in-review pages straight from their paths,
 * signed in as a new account, and checks which widget each path yields.
 */
#include "app/app_router.h"
#include "routing/route_arguments.h"
#include "routing/routes.h"
#include "support/app_services.h"
#include "ui/views/session/in_review/in_review_view.h"
#include "ui/views/session/login/login_view.h"
#include "ui/views/session/professional_apply/professional_apply_view.h"
#include "ui/views/session/role_chooser/role_chooser_view.h"

#include <QTest>

class TestOnboardingRoutes : public QObject
{
    Q_OBJECT

private slots:
    void theRouteTableBuildsTheSignInAndOnboardingScreens()
    {
        testing_support::AppServices app;
        app.signIn(devdemo::newAccountEmail);
        const AppRouter router;
        // The unique_ptr owns the page, so each one is deleted at the end of the statement that
        // checks it, before the next is built.
        const auto built = [&](const char *path) {
            return std::unique_ptr<QWidget>(router.generate(QString::fromLatin1(path), QVariant()));
        };
        QCOMPARE(built(Routes::loginView)->objectName(), QStringLiteral("login-view"));
        // qobject_cast gives null for a null page as well as for one of another class, so either
        // fails the check.
        QVERIFY(qobject_cast<RoleChooserView *>(built(Routes::roleChooserView).get()));
        QVERIFY(qobject_cast<ProfessionalApplyView *>(built(Routes::professionalApplyView).get()));
        QVERIFY(qobject_cast<InReviewView *>(built(Routes::inReviewView).get()));
    }
};

QTEST_MAIN(TestOnboardingRoutes)
#include "test_onboarding_routes.moc"
