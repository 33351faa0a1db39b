/*
 * Checks the page of a patient with no therapist linked: checking again, the therapist's
 * activation form with its WhatsApp message, and what is said when either fails. Page tests sign
 * in, open the page and let its first check finish, then change the server and press a button. A
 * check asks the server for the patient's portal and ends in one of three ways: an error line, a
 * line saying nobody is linked, or a move to another route with the stack cleared. The server's
 * store and faults must therefore be set after the first check and before the press.
 */
#include "ui/views/patient_side/waiting_therapist/waiting_therapist_view.h"
#include "core/connection_watch.h"
#include "services/shell/connectivity_service.h"
#include "ui/views/patient_side/waiting_therapist/waiting_therapist_view_model.h"

#include "fakes/fake_url_launcher.h"
#include "routing/routes.h"
#include "services/session/account_setup_api_service.h"
#include "services/session/post_auth_router.h"
#include "support/intake_rig.h"
#include "support/geometry_check.h"
#include "support/person_walk.h"
#include "support/screenshots.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/field_prefix.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/failure_line.h"
#include "utils/therapist_whatsapp.h"

#include <QLineEdit>
#include <QTest>
#include <QUrlQuery>

using testing_support::IntakeRig;
using testing_support::runSync;
using testing_support::spinUntil;
using Country = WaitingTherapistViewModel::Country;

namespace {

// The patient with no therapist yet, signed in, on her waiting page once its
// first check is done; nullptr when the page did not come.
WaitingTherapistView *openWaitingPage(IntakeRig &rig)
{
    // The session comes first, because the page checks with the server as soon as it opens and
    // needs the patient's account for it.
    rig.signIn(devdemo::unassignedPatientEmail);
    rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::waitingTherapistView));
    rig.window->show();
    // The page is made after the navigation call returns. spinUntil gives false when time runs
    // out, and the caller then gets nullptr to verify.
    if (!spinUntil([&] { return rig.navigation->currentPage() != nullptr; }))
        return nullptr;
    auto *view = qobject_cast<WaitingTherapistView *>(rig.navigation->currentPage());
    // Waiting out the first check matters to the callers: a fault set earlier could be used up by
    // it, and a request count taken earlier could include it.
    if (!view || !spinUntil([&] { return !view->viewModel()->anyBusy(); }))
        return nullptr;
    return view;
}

} // namespace

// The first two tests and the last one drive a view model alone; the others work on a page in the
// rig's window.
class TestWaitingTherapist : public QObject
{
    Q_OBJECT

private slots:
    // Also fixes what each country's fields let through, since the setters clean the text before
    // keeping it.
    void switchingCountryEmptiesAllButTheName()
    {
        IntakeRig rig;
        WaitingTherapistViewModel vm;
        vm.setCountry(Country::uy);
        vm.setNameText(QStringLiteral("Ana Gómez"));
        vm.setPhoneText(QStringLiteral("099 123 456"));
        vm.setLicenseText(QStringLiteral("14-17a87"));
        vm.setDocumentText(QStringLiteral("4.567.890-5"));
        // In Uruguay the three fields keep digits alone: the spaces, the hyphens, the dots and the
        // letter in "14-17a87" are gone.
        QCOMPARE(vm.phoneText(), QStringLiteral("099123456"));
        QCOMPARE(vm.licenseText(), QStringLiteral("141787"));
        QCOMPARE(vm.documentText(), QStringLiteral("45678905"));
        // Zero is not a length to cut to: the eight digits above were kept whole.
        QCOMPARE(vm.documentMaxLength(), 0);

        vm.setCountry(Country::ar);
        QCOMPARE(vm.nameText(), QStringLiteral("Ana Gómez"));
        // The number, licence and document belong to the country they were typed for, so they are
        // dropped with it; the name holds in both.
        QVERIFY(vm.phoneText().isEmpty() && vm.licenseText().isEmpty() && vm.documentText().isEmpty());
        QCOMPARE(vm.phonePrefix(), QStringLiteral("+54 "));
        QCOMPARE(vm.licenseLabel(), QStringLiteral("Matrícula profesional (MN / MP) *"));
        QCOMPARE(vm.documentLabel(), QStringLiteral("DNI *"));
        QCOMPARE(vm.documentMaxLength(), 8);
        vm.setLicenseText(QStringLiteral("mn 12.345-/"));
        // Argentina's licence keeps letters, digits, the space and the dot, and turns to capitals.
        // The hyphen and the slash are left out, so "mn 12.345-/" becomes "MN 12.345".
        QCOMPARE(vm.licenseText(), QStringLiteral("MN 12.345"));
        vm.setDocumentText(QStringLiteral("30.123.456.789"));
        QCOMPARE(vm.documentText(), QStringLiteral("30123456"));
    }

    // Follows the form from incomplete to sent to failed, with the fake launcher in place of
    // WhatsApp.
    void theCountAndTheExactWhatsAppLink()
    {
        IntakeRig rig;
        auto *launcher = new FakeUrlLauncher;
        core::locator().replace<platform::UrlLauncher>(launcher);
        rig.signIn(devdemo::unassignedPatientEmail);
        WaitingTherapistViewModel vm;
        vm.setCountry(Country::uy);
        vm.setNameText(QStringLiteral("Ana"));
        vm.setPhoneText(QStringLiteral("099123456"));
        vm.setLicenseText(QStringLiteral("141787"));
        vm.setDocumentText(QStringLiteral("45678905"));
        // A one-word name never passes.
        QVERIFY(!vm.nameValid());
        // Phone, licence and document count; the name does not yet.
        QCOMPARE(vm.completedCount(), 3);
        QVERIFY(!vm.canOpenWhatsApp());
        // Called directly, past the button. The rule is kept by the view model itself, so nothing
        // opens while the form is incomplete.
        vm.openWhatsApp();
        QVERIFY(launcher->opened.isEmpty());

        // Stray spaces do not spoil a name that has two words, and the text is kept as typed, as
        // the last check of this test shows.
        vm.setNameText(QStringLiteral("  Ana   Gómez "));
        QCOMPARE(vm.completedCount(), 4);
        QVERIFY(vm.canOpenWhatsApp());
        vm.openWhatsApp();
        QCOMPARE(launcher->opened.size(), 1);
        // The expected link is built by the same buildUri, so this comparison proves that each
        // field and the account's email reach their place. The wording of the message is read
        // separately below.
        utils::TherapistWhatsApp::Applicant applicant;
        applicant.country = Country::uy;
        applicant.document = QStringLiteral("45678905");
        applicant.email = QString::fromLatin1(devdemo::unassignedPatientEmail);
        applicant.fullName = QStringLiteral("  Ana   Gómez ");
        applicant.license = QStringLiteral("141787");
        applicant.phone = QStringLiteral("099123456");
        QCOMPARE(launcher->opened.first(), utils::TherapistWhatsApp::buildUri(applicant));
        // Form-encoded: "+" is a space.
        QByteArray encoded = QUrlQuery(launcher->opened.first()).queryItemValue(QStringLiteral("text"), QUrl::FullyEncoded).toLatin1();
        // This has to come before the percent decoding. A real plus sign, as in a country code,
        // stands as %2B at this point, and decoding first would turn it into a space as well.
        encoded.replace('+', ' ');
        const QString text = QUrl::fromPercentEncoding(encoded);
        QVERIFY(text.startsWith(QStringLiteral("Hola, quiero activar mi cuenta de terapeuta en Halvora.")));
        QVERIFY(text.contains(QStringLiteral("Email: ") + QString::fromLatin1(devdemo::unassignedPatientEmail)));
        // errorText() is optional, and empty means that nothing failed.
        QVERIFY(!vm.errorText());

        // From here the launcher reports failure, with the same form still filled in.
        launcher->answer = false;
        vm.openWhatsApp();
        QCOMPARE(vm.errorText(), std::optional(WaitingTherapistViewModel::whatsAppFailedText()));
        // A failure leaves the form as it was, so the person can press again without typing
        // anything twice.
        QCOMPARE(vm.nameText(), QStringLiteral("  Ana   Gómez "));
    }

    // Two checks on one page: the first finds nobody and must say so, the second finds a therapist
    // and must leave.
    void actualizarStaysUntilATherapistIsLinked()
    {
        IntakeRig rig;
        WaitingTherapistView *view = openWaitingPage(rig);
        QVERIFY(view);
        QCOMPARE(view->findChild<TextLine *>(QStringLiteral("waiting-therapist-shell"))->text(),
                 QStringLiteral("Todavía no tenés terapeuta"));
        auto *checked = view->findChild<TextLine *>(QStringLiteral("waiting-therapist-checked"));
        // The line exists but is hidden: the page's own first check also found nobody, and only a
        // press gets an answer in words.
        QVERIFY(checked && !checked->isVisible());
        auto *reload = view->findChild<AppButton *>(QStringLiteral("waiting-therapist-reload"));
        QVERIFY(reload);
        // Noted before the press, to be compared once the answer has been laid out.
        const QPoint reloadAt = reload->mapTo(view, QPoint(0, 0));
        runSync(view->viewModel()->reload());
        QCOMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::waitingTherapistView));
        // The press is answered: nobody yet, in words.
        QCoreApplication::processEvents();
        QVERIFY(checked->isVisible());
        QCOMPARE(checked->text(),
                 QStringLiteral("Revisamos de nuevo: todavía no hay un terapeuta vinculado a tu cuenta."));
        // The answer comes under the button, which stays where it was pressed.
        QCoreApplication::processEvents();
        QCOMPARE(reload->mapTo(view, QPoint(0, 0)), reloadAt);
        QVERIFY(checked->mapTo(view, QPoint(0, 0)).y() > reloadAt.y());

        // The server links a therapist; the same tap leads on, with the stack cleared.
        const auto user = rig.server.store().userBySignInName(QString::fromLatin1(devdemo::unassignedPatientEmail));
        // The store may not know the user, and the id is read from the result in the next line.
        QVERIFY(user);
        // This changes the server's side alone. The page learns of it at its next check, which is
        // the press below.
        rig.server.store().setCare(DevPatientCare{user->id, QString::fromLatin1(devdemo::professionalId), false});
        // The earlier check must have given the button its action back, otherwise the click would
        // do nothing.
        QVERIFY(reload->hasAction());
        QTest::mouseClick(reload, Qt::LeftButton);
        QVERIFY(spinUntil([&] {
            return rig.navigation->currentRoute() == QLatin1String(Routes::clientPendingIntakeView);
        }));
        // The waiting page is gone from the stack, so the patient cannot go back to a page that no
        // longer applies.
        QCOMPARE(rig.navigation->pageStack().size(), 1);
    }

    // A check that fails says so under the buttons and moves none of them:
    // a second press on "Actualizar" lands on "Actualizar" again, not on
    // "Registrarme como Terapeuta", in a narrow window as in a wide one.
    // Before anything failed the page keeps no empty band for a failure; a
    // second press that fails again says it tried again.
    void aFailedCheckMovesNoButton_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("narrow") << QSize(420, 820);
        QTest::newRow("wide") << QSize(1280, 800);
    }

    void aFailedCheckMovesNoButton()
    {
        QFETCH(QSize, window);
        // The window's size picks the narrow or the wide layout, so it is passed to the rig and
        // not changed later.
        IntakeRig rig(testing_support::intakePinnedMicros, window);
        WaitingTherapistView *view = openWaitingPage(rig);
        QVERIFY(view);
        QCoreApplication::processEvents();
        // The order counts: the checks below take the last of these as the lowest button and
        // expect the failure line beneath it.
        const QStringList keys{QStringLiteral("waiting-therapist-register"), QStringLiteral("waiting-therapist-reload"),
                               QStringLiteral("waiting-therapist-logout")};
        // Takes position and size of the three buttons in window coordinates, so a shift of any
        // container around them shows up too.
        const auto places = [&] {
            QList<QRect> out;
            for (const QString &key : keys) {
                auto *button = view->findChild<QWidget *>(key);
                out.append(button ? QRect(button->mapTo(rig.window.get(), QPoint(0, 0)), button->size()) : QRect());
            }
            return out;
        };
        const QList<QRect> before = places();
        {
            // No room held for a failure that did not come.
            auto *errorLine = view->findChild<FailureLine *>(QStringLiteral("waiting-therapist-error"));
            QVERIFY(errorLine);
            // A hidden line and a visible one of no height both count as taking no room.
            QVERIFY2(!errorLine->isVisible() || errorLine->height() == 0, qPrintable(QString::number(errorLine->height())));
        }
        auto *reload = view->findChild<QWidget *>(QStringLiteral("waiting-therapist-reload"));
        // Both presses go to this point of the window, not to the button, as they would from a
        // hand that has not moved. If the layout shifted, the second would land on something else.
        const QPoint pressed = reload->mapTo(rig.window.get(), reload->rect().center());

        // The server stops answering after the first check has passed, so the press below is the
        // first to fail.
        rig.server.goAway();
        // childAt gives the innermost widget at the point, which can be a child of the button, so
        // the point is translated into that widget's own coordinates.
        QTest::mouseClick(rig.window->childAt(pressed), Qt::LeftButton, {},
                          rig.window->childAt(pressed)->mapFrom(rig.window.get(), pressed));
        // The check ends in its own time; both the end of the work and the error text are awaited
        // before anything is measured.
        QVERIFY(spinUntil([&] { return !view->viewModel()->anyBusy() && view->viewModel()->errorText(); }));
        QCoreApplication::processEvents();
        auto *errorLine = view->findChild<FailureLine *>(QStringLiteral("waiting-therapist-error"));
        QVERIFY(errorLine && errorLine->showsFailure() && errorLine->isVisible());
        QCOMPARE(places(), before);
        // The failure lies whole under the last button, on screen.
        const QRect said(errorLine->mapTo(rig.window.get(), QPoint(0, 0)), errorLine->size());
        // The line must start below the button and at most 40 pixels from its last row. With that
        // row at 500, a line starting anywhere from 501 to 540 passes.
        QVERIFY2(said.top() > before.last().bottom() && said.top() - before.last().bottom() <= 40,
                 qPrintable(QStringLiteral("line top %1, last button bottom %2").arg(said.top()).arg(before.last().bottom())));
        QVERIFY(rig.window->rect().contains(said));
        // A first failure must not speak of another try; the same words are required after the
        // second press.
        QVERIFY(!errorLine->text().contains(QStringLiteral("Lo intentamos de nuevo")));
        QVERIFY_GEOMETRY(rig.window.get());

        // The second press, where the first one was, checks again.
        QWidget *under = rig.window->childAt(pressed);
        // The innermost widget may be the button itself or something drawn inside it; either one
        // proves the button did not move away.
        QVERIFY(under == reload || reload->isAncestorOf(under));
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(rig.window.get(), pressed));
        QVERIFY(spinUntil([&] { return !view->viewModel()->anyBusy() && view->viewModel()->errorText(); }));
        // Had the press reached the register button instead, the form would now be open.
        QVERIFY(!view->viewModel()->therapistFormVisible());
        QCOMPARE(places(), before);
        // Tried again, and says so: the press was not ignored.
        QCoreApplication::processEvents();
        QVERIFY2(errorLine->text().contains(QStringLiteral("Lo intentamos de nuevo a las ")), qPrintable(errorLine->text()));
        // The row's tag is part of the name, so the narrow and the wide picture do not overwrite
        // each other.
        testing_support::saveScreenshot(rig.window.get(),
                                        QStringLiteral("waiting-therapist-failed-") + QString::fromLatin1(QTest::currentDataTag()));
    }

    // "Actualizar" says what the check found, and only what it found: with
    // the server up and nobody linked, that nobody is linked yet; with the
    // server away or failing, that it could not check, why and what to do
    // (never that it checked); once a therapist is linked, the patient goes on.
    void actualizarSaysWhatTheCheckFound_data()
    {
        // The first column picks what is done to the server. An empty error or checked text means
        // that line must not show, and no row expects both.
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("route");
        // The failure rows share this opening sentence; the reason and the advice that follow
        // depend on what went wrong.
        const QString unchecked = QStringLiteral("No pudimos revisar si ya tenés un terapeuta vinculado. ");
        const QString waiting = QString::fromLatin1(Routes::waitingTherapistView);
        QTest::newRow("up, nobody linked") << "up" << QString() << WaitingTherapistViewModel::nobodyLinkedText() << waiting;
        QTest::newRow("away")
            << "away"
            << unchecked + QStringLiteral("No se pudo conectar con el servidor. Revisá tu conexión e intentá de nuevo.")
            << QString() << waiting;
        QTest::newRow("failing without words")
            << "502"
            << unchecked
                   + QStringLiteral("El servidor tuvo un problema y no pudo completar la solicitud. Intentá de nuevo en unos minutos.")
            << QString() << waiting;
        // The status is 200 but the JSON stops halfway, so a good status alone must not be taken
        // as an answer.
        QTest::newRow("an unreadable answer")
            << "unreadable" << unchecked + QStringLiteral("El servidor respondió algo que no se pudo leer. Intentá de nuevo en unos minutos.")
            << QString() << waiting;
        // No line is expected here, because the patient leaves the page.
        QTest::newRow("linked") << "linked" << QString() << QString() << QString::fromLatin1(Routes::clientPendingIntakeView);
    }

    void actualizarSaysWhatTheCheckFound()
    {
        QFETCH(QString, server);
        QFETCH(QString, error);
        QFETCH(QString, checked);
        QFETCH(QString, route);
        IntakeRig rig;
        WaitingTherapistView *view = openWaitingPage(rig);
        QVERIFY(view);

        // The address a check asks. The faults below are tied to it, so other requests are
        // answered as usual.
        const QByteArray portal = "/api/app/public-booking/patient-portal";
        if (server == QLatin1String("away"))
            rig.server.goAway();
        else if (server == QLatin1String("502"))
            rig.server.faults().answerNext(portal, DevReply::text(502, "<html><body>Bad Gateway</body></html>", "text/html"));
        else if (server == QLatin1String("unreadable"))
            rig.server.faults().answerNext(portal, DevReply::text(200, "{\"professional\": ", "application/json"));
        else if (server == QLatin1String("linked")) {
            // Linking is done in the store, behind the page's back, just as a therapist being
            // assigned would be.
            const auto user = rig.server.store().userBySignInName(QString::fromLatin1(devdemo::unassignedPatientEmail));
            QVERIFY(user);
            rig.server.store().setCare(DevPatientCare{user->id, QString::fromLatin1(devdemo::professionalId), false});
        }
        // Counted after the page's first check and right before the press, so that the press alone
        // accounts for the difference.
        const int asked = int(rig.server.requestsTo(portal).size());

        testing_support::PersonWalk walk(rig.window.get());
        QVERIFY2(walk.click(QStringLiteral("waiting-therapist-reload")), qPrintable(walk.why()));
        // In the linked row the page is left and the stack cleared, so the test ends here: what
        // follows reads lines of the waiting page.
        if (route != QString::fromLatin1(Routes::waitingTherapistView)) {
            QVERIFY(spinUntil([&] { return rig.navigation->currentRoute() == route; }));
            QCOMPARE(rig.navigation->pageStack().size(), 1);
            return;
        }
        // Either text may be the outcome, so the wait accepts both and leaves it to the
        // comparisons below to say which was right.
        QVERIFY(spinUntil([&] {
            return !view->viewModel()->anyBusy() && (view->viewModel()->errorText() || view->viewModel()->checkedText());
        }));
        // One press, one request. While the server is away nothing reaches it, so its list cannot
        // grow and that row is left out.
        if (server != QLatin1String("away"))
            QCOMPARE(int(rig.server.requestsTo(portal).size()), asked + 1);
        QCOMPARE(rig.navigation->currentRoute(), route);
        QCoreApplication::processEvents();
        auto *errorLine = view->findChild<FailureLine *>(QStringLiteral("waiting-therapist-error"));
        auto *checkedLine = view->findChild<TextLine *>(QStringLiteral("waiting-therapist-checked"));
        QVERIFY(errorLine);
        // The two lines are checked against the row in both directions: each must show when a text
        // is expected and stay away when none is.
        QCOMPARE(errorLine->showsFailure(), !error.isEmpty());
        QCOMPARE(checkedLine->isVisible(), !checked.isEmpty());
        if (!error.isEmpty()) {
            QCOMPARE(errorLine->text(), error);
            // A check that failed knows nothing about the link, so the page must not claim that
            // nobody is linked.
            QVERIFY2(!walk.shows(WaitingTherapistViewModel::nobodyLinkedText()), qPrintable(walk.describe()));
        }
        if (!checked.isEmpty())
            QCOMPARE(checkedLine->text(), checked);
        if (server == QLatin1String("away")) {
            // The page is already open, so it is repainted and its events are run after each
            // change of theme, before the picture is taken.
            for (const bool dark : {false, true}) {
                testing_support::ScreenTheme theme(dark);
                rig.window->update();
                QCoreApplication::processEvents();
                testing_support::saveScreenshot(rig.window.get(), QStringLiteral("waiting-therapist-unchecked-")
                                                                      + (dark ? QStringLiteral("dark") : QStringLiteral("light")));
            }
            // Back with the server, the same press checks and says so.
            rig.server.comeBack();
            QVERIFY2(walk.click(QStringLiteral("waiting-therapist-reload")), qPrintable(walk.why()));
            // The checked text is empty while the earlier failure stands, so its arrival marks the
            // new check.
            QVERIFY(spinUntil([&] { return view->viewModel()->checkedText().has_value() && !view->viewModel()->anyBusy(); }));
            // An answer has to take the old error away, or the page would say both things at once.
            QVERIFY(!view->viewModel()->errorText());
        }
    }

    // A check that could not reach the server runs again by itself once the
    // server answers, as the therapist's pages do: still nobody, the page
    // says it checked; linked meanwhile, the patient goes on.
    void anUncheckedPageChecksAgainWhenTheServerAnswers_data()
    {
        // Both rows fail in the same way; they differ in whether a therapist is linked while the
        // server is out of reach.
        QTest::addColumn<bool>("linkedMeanwhile");
        QTest::newRow("still nobody") << false;
        QTest::newRow("linked meanwhile") << true;
    }

    void anUncheckedPageChecksAgainWhenTheServerAnswers()
    {
        QFETCH(bool, linkedMeanwhile);
        IntakeRig rig;
        // The address and the scheduler are copied into the watch's probe, which runs later, each
        // time the watch tries the server. The scheduler is the rig's fake one, so the test
        // decides when time passes.
        const QUrl base = rig.server.baseUrl();
        FakeScheduler *time = &rig.time;
        auto *watch = new core::ConnectionWatch([base, time] { return probeInternet(base, *time); }, rig.time);
        // Put in place before the page is opened, so that the page and the test work with the same
        // watch.
        core::locator().replace<core::ConnectionWatch>(watch);
        WaitingTherapistView *view = openWaitingPage(rig);
        QVERIFY(view);

        rig.server.goAway();
        testing_support::PersonWalk walk(rig.window.get());
        QVERIFY2(walk.click(QStringLiteral("waiting-therapist-reload")), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return !view->viewModel()->anyBusy() && view->viewModel()->errorText(); }));
        // The failed check is what set the watch going; without it nothing would ask again.
        QVERIFY(watch->isWatching());
        // Still away: a probe finds nobody and the page stays as it is.
        rig.time.advance(core::ConnectionWatch::probeIntervalMs);
        // The condition is never true, so this simply lets events run for 200 ms. Nothing is meant
        // to change on the page, so there is nothing to wait for, and the probe still gets time to
        // fail.
        spinUntil([] { return false; }, 200);
        QVERIFY(view->viewModel()->errorText());
        QCOMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::waitingTherapistView));

        const QByteArray portal = "/api/app/public-booking/patient-portal";
        // Counted after the failed press and the failed probe, so the difference at the end
        // belongs to the recovery.
        const int asked = int(rig.server.requestsTo(portal).size());
        // Linked before the server comes back, so the first check that reaches it already finds
        // the therapist.
        if (linkedMeanwhile) {
            const auto user = rig.server.store().userBySignInName(QString::fromLatin1(devdemo::unassignedPatientEmail));
            QVERIFY(user);
            rig.server.store().setCare(DevPatientCare{user->id, QString::fromLatin1(devdemo::professionalId), false});
        }
        rig.server.comeBack();
        // One more interval sets off the next probe. No button is pressed from here on: what
        // happens next is the page's own doing.
        rig.time.advance(core::ConnectionWatch::probeIntervalMs);
        if (linkedMeanwhile) {
            QVERIFY(spinUntil([&] {
                return rig.navigation->currentRoute() == QLatin1String(Routes::clientPendingIntakeView);
            }));
            QCOMPARE(rig.navigation->pageStack().size(), 1);
        } else {
            QVERIFY(spinUntil([&] { return view->viewModel()->checkedText().has_value() && !view->viewModel()->anyBusy(); }));
            QVERIFY(!view->viewModel()->errorText());
            QCoreApplication::processEvents();
            QVERIFY(walk.shows(WaitingTherapistViewModel::nobodyLinkedText()));
        }
        // The recovery costs exactly one request to the portal, whichever way it ends, so the page
        // does not check twice for one return of the server.
        QCOMPARE(int(rig.server.requestsTo(portal).size()), asked + 1);
        // Once the server has answered there is nothing left to wait for, and the watch must not
        // go on probing.
        QVERIFY(!watch->isWatching());
    }

    // The activation form's phone: the country code stands before the
    // number, inside the field (the label names the field only), typed by
    // keyboard alone after it; Argentina shows its own code. Both themes,
    // compact and desktop widths (pictures: waiting-therapist-phone-*).
    void thePhoneFieldCarriesTheCountryCode_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        // Two sizes by two themes give four rows. The tag follows the width: 420 is under 840 and
        // reads "compact", 1280 reads "desktop".
        for (const QSize size : {QSize(420, 900), QSize(1280, 800)})
            for (const bool dark : {false, true})
                QTest::addRow("%s, %s", size.width() >= 840 ? "desktop" : "compact", dark ? "dark" : "light") << size << dark;
    }

    void thePhoneFieldCarriesTheCountryCode()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // Set before the rig, so the window and the page are built in this theme from the start.
        testing_support::ScreenTheme theme(dark);
        IntakeRig rig(testing_support::intakePinnedMicros, size);
        WaitingTherapistView *view = openWaitingPage(rig);
        QVERIFY(view);
        // The country is fixed before the form opens, so the form does not depend on whichever
        // country it would start with.
        view->viewModel()->setCountry(Country::uy);
        testing_support::PersonWalk walk(rig.window.get());
        QVERIFY2(walk.click(QStringLiteral("waiting-therapist-register")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("waiting-therapist-phone")), qPrintable(walk.why()));

        // Both countries go through one open form, which also shows that the change from one to
        // the other is drawn.
        for (const auto &[country, code] : {std::pair{Country::uy, QStringLiteral("+598")},
                                            std::pair{Country::ar, QStringLiteral("+54")}}) {
            view->viewModel()->setCountry(country);
            // The form is drawn again for the country.
            QVERIFY2(walk.waitFor([&] {
                         // Widgets given up with deleteLater() live on until their delete events
                         // are handled. Sending those now keeps the search from finding the field
                         // of the previous country.
                         QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                         auto *field = walk.find<AppTextArea>(QStringLiteral("waiting-therapist-phone"));
                         auto *shown = field ? field->findChild<FieldPrefix *>() : nullptr;
                         // The code's text is part of the condition, because a field found too
                         // early could still carry the other country's code.
                         return shown && shown->text() == code && field->isVisible();
                     }, QStringLiteral("the phone field of ") + code),
                     qPrintable(walk.why()));
            // Looked up again after the wait, since the redrawing may have replaced the earlier
            // widget.
            auto *phone = walk.find<AppTextArea>(QStringLiteral("waiting-therapist-phone"));
            QVERIFY(phone);
            QCOMPARE(phone->labelLine()->text(), QStringLiteral("Teléfono celular *"));
            auto *line = qobject_cast<QLineEdit *>(phone->editor());
            auto *prefix = phone->findChild<FieldPrefix *>(QStringLiteral("waiting-therapist-phone-prefix"));
            QVERIFY(line && prefix);
            QVERIFY2(prefix->isVisible(), qPrintable(QStringLiteral("phone visible %1, line visible %2, prefix hidden %3")
                                                         .arg(phone->isVisible()).arg(line->isVisible()).arg(prefix->isHidden())));
            QCOMPARE(prefix->text(), code);
            // The code is a child of the line edit, so its geometry is in the line's coordinates
            // and can be compared with the line's rect below.
            QCOMPARE(prefix->parentWidget(), static_cast<QWidget *>(line));
            // Typed by keyboard: into the field, after the code.
            line->setFocus();
            // Nothing is clicked: focus alone must be enough to type.
            QVERIFY(walk.type(QStringLiteral("91234567")));
            // The model holds the number without the code. On the second turn this also shows that
            // the change of country emptied the field, or the digits of the first turn would still
            // be there.
            QCOMPARE(view->viewModel()->phoneText(), QStringLiteral("91234567"));
            QVERIFY(line->rect().contains(prefix->geometry()));
            // The text starts where the code ends: a smaller margin would let the digits run under
            // it, a larger one would leave a gap.
            QCOMPARE(line->textMargins().left(), prefix->width());
            // The check mark keeps its room at the end.
            QCOMPARE(line->textMargins().right(), 18 + 8);
            QVERIFY_GEOMETRY(rig.window.get());
            // Country, size and theme are all in the name, so the eight pictures of this test stay
            // apart. An empty result is treated as a picture that was not saved.
            QVERIFY(!testing_support::saveScreen(
                         rig.window.get(),
                         QStringLiteral("waiting-therapist-phone-%1-%2-%3")
                             .arg(country == Country::uy ? QStringLiteral("uy") : QStringLiteral("ar"),
                                  size.width() >= 840 ? QStringLiteral("desktop") : QStringLiteral("compact"), theme.name()))
                         .isEmpty());
        }
    }

    // WhatsApp that does not open says so just above "Pedir activación por
    // WhatsApp", where the person is looking (it said so under the notice, a
    // screen above, out of sight), and the button stays under the pointer.
    // Compact and desktop, both themes (pictures: waiting-therapist-whatsapp-failed-*).
    void aWhatsAppThatDoesNotOpenSaysSoByItsButton_data()
    {
        // The lower compact window, 820 high, leaves less of the long form in view, which is where
        // a message placed far from the button would be missed.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        for (const QSize size : {QSize(420, 820), QSize(1280, 800)})
            for (const bool dark : {false, true})
                QTest::addRow("%s, %s", size.width() >= 840 ? "desktop" : "compact", dark ? "dark" : "light") << size << dark;
    }

    void aWhatsAppThatDoesNotOpenSaysSoByItsButton()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        IntakeRig rig(testing_support::intakePinnedMicros, size);
        auto *launcher = new FakeUrlLauncher;
        // The launcher fails from the start and is in place before the page opens.
        launcher->answer = false;
        core::locator().replace<platform::UrlLauncher>(launcher);
        WaitingTherapistView *view = openWaitingPage(rig);
        QVERIFY(view);
        WaitingTherapistViewModel *vm = view->viewModel();
        vm->setCountry(Country::uy);
        testing_support::PersonWalk walk(rig.window.get());
        QVERIFY2(walk.click(QStringLiteral("waiting-therapist-register")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("waiting-therapist-whatsapp")), qPrintable(walk.why()));
        // Set through the view model to get past the form quickly; what is tested here is the
        // press and what it brings.
        vm->setNameText(QStringLiteral("Ana Gómez"));
        vm->setPhoneText(QStringLiteral("099123456"));
        vm->setLicenseText(QStringLiteral("141787"));
        vm->setDocumentText(QStringLiteral("45678905"));
        // The button has nothing to open until all four fields pass, so a press before this would
        // not reach the launcher.
        QVERIFY(spinUntil([&] { return vm->canOpenWhatsApp(); }));
        QCoreApplication::processEvents();
        auto *button = walk.find(QStringLiteral("waiting-therapist-whatsapp"));
        QVERIFY(button);
        QVERIFY2(walk.click(QStringLiteral("waiting-therapist-whatsapp")), qPrintable(walk.why()));
        // Noted after the click and before the failure is awaited, so that a shift caused by the
        // new line shows in the comparison below.
        const QRect before(button->mapTo(rig.window.get(), QPoint(0, 0)), button->size());
        // The launcher was really asked: the error comes from its refusal and not from an
        // incomplete form.
        QCOMPARE(launcher->opened.size(), 1);
        QVERIFY(spinUntil([&] { return vm->errorText().has_value(); }));
        QCoreApplication::processEvents();
        auto *line = view->findChild<FailureLine *>(QStringLiteral("waiting-therapist-error"));
        QVERIFY(line && line->showsFailure());
        QCOMPARE(line->text(), WaitingTherapistViewModel::whatsAppFailedText());
        QCOMPARE(QRect(button->mapTo(rig.window.get(), QPoint(0, 0)), button->size()), before);
        const QRect shown(line->mapTo(rig.window.get(), QPoint(0, 0)), line->size());
        // On screen, whole, just above the button it speaks of.
        QVERIFY2(rig.window->rect().contains(shown), qPrintable(QStringLiteral("the line at %1,%2").arg(shown.x()).arg(shown.y())));
        // The line must end above the button, at most 40 pixels away. With the button's top at
        // 600, a line ending anywhere from 560 to 599 passes.
        QVERIFY2(shown.bottom() < before.top() && before.top() - shown.bottom() <= 40,
                 qPrintable(QStringLiteral("line bottom %1, button top %2").arg(shown.bottom()).arg(before.top())));
        QVERIFY(walk.shows(WaitingTherapistViewModel::whatsAppFailedText()));
        QVERIFY_GEOMETRY(rig.window.get());
        // The size and theme in the name keep the pictures of the four rows apart.
        QVERIFY(!testing_support::saveScreen(rig.window.get(),
                                             QStringLiteral("waiting-therapist-whatsapp-failed-%1-%2")
                                                 .arg(size.width() >= 840 ? QStringLiteral("desktop") : QStringLiteral("compact"),
                                                      theme.name()))
                     .isEmpty());
    }

    // The demo patient, who has a therapist, signs in while his portal
    // cannot be read. The page that comes says it could not check, why, and
    // "Reintentar": never that he has no therapist, nor the links and the
    // therapist's form of an account known to have none. Once the portal
    // answers, the same press takes him home, alone on the stack. Each way
    // the portal fails, narrow and wide (pictures: waiting-therapist-portal-failed-*).
    void aPatientSignedInWhileThePortalFailsIsToldAndGoesHome_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QSize>("window");
        // Three faults by two windows give six rows, so each fault is seen in both layouts.
        for (const char *fault : {"500", "502 without words", "unreadable"})
            for (const QSize window : {QSize(420, 820), QSize(1280, 800)})
                QTest::addRow("%s, %s", fault, window.width() >= 840 ? "wide" : "narrow")
                    << QString::fromLatin1(fault) << window;
    }

    void aPatientSignedInWhileThePortalFailsIsToldAndGoesHome()
    {
        QFETCH(QString, fault);
        QFETCH(QSize, window);
        IntakeRig rig(testing_support::intakePinnedMicros, window);
        // The router is fetched from the locator further down, so it and the setup service are
        // registered first.
        core::locator().replace<AccountSetupApiService>(new AccountSetupApiService(*rig.api));
        core::locator().replace<PostAuthRouter>(new PostAuthRouter);
        rig.signIn(devdemo::patientEmail);
        rig.window->show();

        // The router's load and the page's own first check both fail.
        const QByteArray portal = "/api/app/public-booking/patient-portal";
        // Each fault is set for two requests. The third, made by "Reintentar", gets the real
        // portal, which is how the server recovers without another step in the test.
        if (fault == QLatin1String("500"))
            rig.server.faults().status(portal, 500, 2);
        else if (fault == QLatin1String("unreadable"))
            rig.server.faults().answerNext(portal, DevReply::text(200, "{\"professional\": ", "application/json"), 2);
        else
            rig.server.faults().answerNext(portal, DevReply::text(502, "<html><body>Bad Gateway</body></html>", "text/html"), 2);
        runSync(core::locator().get<PostAuthRouter>().routeAfterLogin());
        // The router's own load has failed by now. It must not guess: the patient is sent to the
        // waiting page, alone on the stack.
        QCOMPARE(rig.navigation->pageStack(), QStringList{QString::fromLatin1(Routes::waitingTherapistView)});
        QVERIFY(spinUntil([&] { return rig.navigation->currentPage() != nullptr; }));
        auto *view = qobject_cast<WaitingTherapistView *>(rig.navigation->currentPage());
        QVERIFY(view);
        // Two requests in the whole run: the router's and the page's. With both faults used up and
        // the page at rest, its state is final until someone presses.
        QVERIFY(spinUntil([&] { return int(rig.server.requestsTo(portal).size()) == 2 && !view->viewModel()->anyBusy(); }));
        // This state sets the page apart from the usual one: the failure takes the place of the
        // notice and the form, because it is not known whether there is a therapist.
        QVERIFY(view->viewModel()->failureStandsAlone());

        testing_support::PersonWalk walk(rig.window.get());
        QVERIFY2(walk.waitFor([&] { return walk.shows(WaitingTherapistViewModel::uncheckedTitle()); }, "the unchecked title"),
                 qPrintable(walk.describe()));
        // These texts belong to an account known to have no therapist. Showing one of them would
        // tell this patient something untrue.
        for (const QString &unknown :
             {WaitingTherapistViewModel::nobodyTitle(), QStringLiteral("No hay turnos ni chat hasta que abras el enlace"),
              QStringLiteral("Cuando tu profesional te envíe el enlace de admisión"),
              QStringLiteral("Registrarme como Terapeuta"), QStringLiteral("Actualizar")})
            QVERIFY2(!walk.shows(unknown), qPrintable(unknown + QStringLiteral(" in ") + walk.describe()));
        auto *errorLine = view->findChild<FailureLine *>(QStringLiteral("waiting-therapist-error"));
        QVERIFY(errorLine && errorLine->isVisible());
        // Only the shared opening is compared, because the reason after it differs with the fault.
        QVERIFY2(errorLine->text().startsWith(QStringLiteral("No pudimos revisar si ya tenés un terapeuta vinculado. ")),
                 qPrintable(errorLine->text()));
        // The button keeps the key it has on the usual page; its label alone changes, from
        // "Actualizar" to "Reintentar".
        auto *retry = view->findChild<AppButton *>(QStringLiteral("waiting-therapist-reload"));
        QVERIFY(retry && retry->isVisible());
        QCOMPARE(retry->params().label, QStringLiteral("Reintentar"));
        // Signing out must stay possible while the portal is failing.
        QVERIFY(walk.shows(QStringLiteral("Cerrar sesión")));
        QVERIFY_GEOMETRY(rig.window.get());
        // Pictures are taken for one fault, in both themes. The page is repainted after each
        // change of theme, as it was built before it.
        if (fault == QLatin1String("500")) {
            for (const bool dark : {false, true}) {
                testing_support::ScreenTheme theme(dark);
                rig.window->update();
                QCoreApplication::processEvents();
                testing_support::saveScreenshot(rig.window.get(),
                                                QStringLiteral("waiting-therapist-portal-failed-%1-%2")
                                                    .arg(window.width() >= 840 ? QStringLiteral("desktop") : QStringLiteral("compact"),
                                                         dark ? QStringLiteral("dark") : QStringLiteral("light")));
            }
        }

        // The portal answers: "Reintentar" leads home.
        QVERIFY2(walk.click(QStringLiteral("waiting-therapist-reload")), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return rig.navigation->currentRoute() == QLatin1String(Routes::clientHomeView); }));
        // The failed page does not stay behind the home, so going back cannot bring it up again.
        QCOMPARE(rig.navigation->pageStack(), QStringList{QString::fromLatin1(Routes::clientHomeView)});
    }

    // The check succeeds here and the step after it fails. That error has to reach the page as
    // text too, and not end as silence.
    void aFailureWhileRoutingShowsItsText()
    {
        IntakeRig rig;
        rig.signIn(devdemo::unassignedPatientEmail);
        // A navigation without its window: leaving the page fails.
        rig.navigation = new core::NavigationService;
        // The rig and the locator are both given the new navigation, so the view model meets the
        // one that has no window.
        core::locator().replace<core::NavigationService>(rig.navigation);
        const auto user = rig.server.store().userBySignInName(QString::fromLatin1(devdemo::unassignedPatientEmail));
        // With a therapist linked, the check has a reason to leave the page, and so the failure
        // comes from the navigation and not from the server.
        rig.server.store().setCare(DevPatientCare{user->id, QString::fromLatin1(devdemo::professionalId), false});
        WaitingTherapistViewModel vm;
        runSync(vm.reload());
        QVERIFY(vm.errorText());
        QVERIFY(!vm.errorText()->isEmpty());
        // The busy state must end on this path as well, or the buttons would stay blocked after
        // the error.
        QVERIFY(!vm.anyBusy());
    }
};

// Starts the application and runs the slots in the order they are declared; each builds its own
// rig, so none relies on what an earlier one did.
QTEST_MAIN(TestWaitingTherapist)
#include "test_waiting_therapist.moc"
