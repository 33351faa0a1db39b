/*
 * Runs the sign-in view model without its page and checks what it sends, which error it keeps,
 * where it navigates and what it leaves behind. Login builds the services with a fake web sign-in,
 * makes the view model and its form, and lets a test fill in the two fields. A test then either
 * runs an action to its end with runSync, or begins it with start to look at the busy state before
 * waiting for the outcome. Results are read from the view model, the requests the fake server
 * recorded, and the fake navigation, flow and launcher.
 */
#include "ui/views/session/login/login_view_model.h"

#include "config/app_settings.h"
#include "fakes/fake_web_auth_session.h"
#include "support/app_services.h"
#include "support/run_sync.h"
#include "ui/views/session/install_app/install_app_dialog.h"
#include "ui/widgets/common/text_controller.h"
#include "ui/widgets/common/text_link.h"

#include <QSignalSpy>
#include <QTest>

using testing_support::AppServices;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;

namespace {

// webAuth is declared before app because the session service inside app gets its address: it has
// to exist first and be destroyed last.
struct Login {
    explicit Login(QUrl launchAddress = {})
        : app([this](AuthService::Dependencies &deps) { deps.webAuth = &webAuth; })
    {
        app.show();
        // The window is the parent, so the view model is deleted with it and needs no cleanup
        // here.
        model = new LoginViewModel(launchAddress, &app.window);
        // Readies the text controllers that type() writes to, so it has to run before a test types
        // anything.
        model->syncFormWithViewModel();
    }

    // Sets the controllers as the fields would; the view model's values follow, as emailValue()
    // shows in the first test.
    void type(const QString &email, const QString &password)
    {
        model->emailController()->setText(email);
        model->passwordController()->setText(password);
    }

    // Counts what really reached the server, so an empty list proves that an attempt stopped at
    // the form.
    QList<DevRequest> passwordGrants() { return app.backend.server.requestsTo("/connect/token"); }

    FakeWebAuthSession webAuth;
    AppServices app;
    LoginViewModel *model = nullptr;
};

} // namespace

class TestLoginViewModel : public QObject
{
    Q_OBJECT

private slots:
    void signsInAndShowsTheAccountsFirstScreen()
    {
        Login login;
        // Spaces around the address are cut only when it is sent: emailValue() still has them, and
        // the request's user name does not.
        login.type(QStringLiteral("  demo@halvora.app  "), QStringLiteral(" Halvora.demo-2026"));
        QCOMPARE(login.model->emailValue(), std::optional<QString>(QStringLiteral("  demo@halvora.app  ")));
        // A password with a leading space is sent as typed: here it is wrong.
        runSync(login.model->loginWithEmail());
        QCOMPARE(login.passwordGrants().size(), 1);
        QCOMPARE(login.passwordGrants().first().formValue("username"), std::optional<QString>("demo@halvora.app"));
        QCOMPARE(login.passwordGrants().first().formValue("password"), std::optional<QString>(" Halvora.demo-2026"));
        QCOMPARE(login.model->errorMessage(), std::optional<QString>(QStringLiteral("Usuario o contraseña incorrectos.")));
        QVERIFY(!login.model->isBusy());

        login.type(QStringLiteral("demo@halvora.app"), QStringLiteral("Halvora.demo-2026"));
        // Started and not run to its end, so the busy state and the cleared error can be seen
        // while the request is open.
        auto outcome = start(login.model->loginWithEmail());
        QVERIFY(login.model->isBusy());
        // The previous error went with the new attempt.
        QVERIFY(!login.model->errorMessage());
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY(!outcome->error);
        QCOMPARE(login.app.navigation->currentRoute(), QStringLiteral("/today-view"));
        // The first screen stands alone on the stack, so there is nothing beneath it to go back
        // to.
        QCOMPARE(login.app.navigation->pageStack(), QStringList{"/today-view"});
        QVERIFY(!login.model->errorMessage());
    }

    void missingFieldsSendNothing_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::newRow("no password") << "demo@halvora.app" << "";
        // Three spaces count as an empty address, while the first row has an address and no
        // password. Either gap is enough to stop the attempt.
        QTest::newRow("blank e-mail") << "   " << "secreto";
    }

    void missingFieldsSendNothing()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        Login login;
        login.type(email, password);
        QSignalSpy busy(login.model, &core::BaseViewModel::changed);
        runSync(login.model->loginWithEmail());
        QCOMPARE(login.model->errorMessage(), std::optional<QString>(QStringLiteral("Ingresa tu email y contraseña.")));
        // The check is made before any request, so the server must not have seen one.
        QVERIFY(login.passwordGrants().isEmpty());
        QVERIFY(!login.model->isBusy());
    }

    void aRefusedProfessionalGetsTheInstallAppDialog()
    {
        Login login;
        // The scripted answer replaces the next token reply only, so correct credentials are
        // refused for the kind of account and not for the password.
        login.app.backend.server.faults().answerNext(
            "/connect/token", DevReply::oauthError(QStringLiteral("therapist_web_not_allowed"),
                                                   QStringLiteral("Professionals must use the mobile app.")));
        login.type(QStringLiteral("demo@halvora.app"), QStringLiteral("Halvora.demo-2026"));
        auto outcome = start(login.model->loginWithEmail());
        QVERIFY(spinUntil([&] { return login.app.window.findChild<InstallAppDialog *>() != nullptr; }));
        // The attempt lasts as long as the dialog: the view model stays busy until it is closed,
        // and shows no error line beside it.
        QVERIFY(login.model->isBusy());
        QVERIFY(!login.model->errorMessage());
        login.app.window.findChild<TextLink *>(QStringLiteral("install-app-close"))->tap();
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY(!login.model->isBusy());
        QVERIFY(!login.model->errorMessage());
        QCOMPARE(login.model->emailController()->text(), QStringLiteral("demo@halvora.app"));
        // A refused account leaves no session behind, and the empty route below shows that no
        // screen was opened.
        QVERIFY(!login.app.auth->heldRefreshToken());
        QCOMPARE(login.app.navigation->currentRoute(), QString());
    }

    void aClosedAppleWindowShowsNothing()
    {
        Login login;
        // The fake has no answer set, which stands for a window closed by the user: the action
        // ends without an error, after one page was opened.
        auto outcome = start(login.model->loginWithApple());
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY(!outcome->error);
        QCOMPARE(login.webAuth.opened.size(), 1);
        QVERIFY(!login.model->isBusy());
        QVERIFY(!login.model->errorMessage());
    }

    void aFailedAppleReturnShowsItsText()
    {
        Login login;
        // The browser does return here, but with a token parameter alone. That does not complete
        // the sign-in, so unlike a closed window it needs a message.
        login.webAuth.answer = [](const QUrl &) { return QUrl(QStringLiteral("halvora://apple-callback?apple_id_token=t")); };
        runSync(login.model->loginWithApple());
        QCOMPARE(login.model->errorMessage(),
                 std::optional<QString>(QStringLiteral("No se pudo completar el inicio con Apple. Volvé a intentar.")));
    }

    void theIntakeLinkSurvivesTheSignIn_data()
    {
        QTest::addColumn<QString>("launch");
        QTest::addColumn<QString>("formId");
        QTest::newRow("opened from an intake link") << "https://app.halvora.app/?formId=F-77" << "F-77";
        // With no form in the launch address, the sign-in has to end with no form id at all.
        QTest::newRow("opened plainly") << "" << "";
    }

    void theIntakeLinkSurvivesTheSignIn()
    {
        QFETCH(QString, launch);
        QFETCH(QString, formId);
        Login login{QUrl(launch)};
        // A leftover from an earlier session. A link with F-77 must replace it and a plain start
        // must clear it; kept, it would tie the new user to someone else's form.
        login.app.flow->formId = QStringLiteral("of-the-last-session");
        // Left empty so that the profile has a gap to fill after the sign-in.
        login.app.flow->patientName = QString();
        login.type(QStringLiteral("demo@halvora.app"), QStringLiteral("Halvora.demo-2026"));
        runSync(login.model->loginWithEmail());
        QCOMPARE(login.app.flow->formId.value_or(QString()), formId);
        // The profile fills the contact data the flow does not hold.
        QCOMPARE(login.app.flow->patientName, QStringLiteral("Lucía"));
        QCOMPARE(login.app.flow->patientEmail, std::optional<QString>(QStringLiteral("demo@halvora.app")));
    }

    void theFormEndsWithItsScreen()
    {
        Login login;
        login.type(QStringLiteral("demo@halvora.app"), QStringLiteral("clave"));
        QCOMPARE(login.model->formValues().value(LoginViewModel::passwordKey()), QStringLiteral("clave"));
        QVERIFY(login.model->validationMessages().isEmpty());
        // A QPointer turns null when its object is destroyed, so it can tell after disposeForm
        // whether the controller is really gone.
        QPointer<TextController> old = login.model->emailController();
        login.model->disposeForm();
        QCoreApplication::processEvents();
        // Plain processEvents() does not deliver deleteLater() requests made at this level, so
        // they are sent explicitly; without this the old controller could still be alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);

        // A second view model on the same window, as when the page is opened again: neither the
        // typed text nor the opened e-mail form may carry over.
        auto *next = new LoginViewModel(QUrl(), &login.app.window);
        next->syncFormWithViewModel();
        QVERIFY(next->emailController()->text().isEmpty());
        QVERIFY(!next->showEmailLogin());
        next->revealEmailLogin();
        QVERIFY(next->showEmailLogin());
    }

    void legalLinksOpenThePrivacyPage()
    {
        Login login;
        runSync(login.model->openPrivacyPolicy());
        runSync(login.model->openLanding());
        QCOMPARE(login.app.launcher->opened.size(), 2);
        // The launcher keeps the order of the calls: the privacy page comes first, then the public
        // site from the settings.
        QVERIFY(login.app.launcher->opened[0].toString().endsWith(QStringLiteral("/privacidad")));
        QCOMPARE(login.app.launcher->opened[1], QUrl(AppSettings::current().publicWebSiteUrl));
    }
};

QTEST_MAIN(TestLoginViewModel)
#include "test_login_view_model.moc"
