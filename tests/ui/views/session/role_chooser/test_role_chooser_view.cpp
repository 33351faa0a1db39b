/*
 * Checks the page where a new account says whether it is a patient or a professional, from its
 * look to the route that follows a choice. The Chooser fixture starts the app, lets a test prepare
 * the server's data, signs in and shows the page; tests then tap buttons and compare the page
 * stack with the requests received. A patient choice goes through the server and ends on one of
 * several patient pages or with an error on the same page. The professional choice opens the
 * application form on top, and signing out leads to the login page.
 */
#include "ui/views/session/role_chooser/role_chooser_view.h"

#include "support/geometry_check.h"
#include "support/app_services.h"
#include "support/run_sync.h"
#include "ui/views/session/role_chooser/role_chooser_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"

#include <QTest>

using testing_support::AppServices;
using testing_support::spinUntil;

namespace {

// The role chooser on the page stack of a signed-in account without a role.
struct Chooser {
    // The order matters: prepare runs once the app is up but before the sign-in, so the care and
    // appointment it stores are there when the session begins.
    explicit Chooser(std::function<void(AppServices &)> prepare = {})
    {
        // Only the chooser itself is built. Other routes get nullptr, and the tests judge them by
        // route name alone.
        app.pages = [](const QString &path, const QVariant &) -> QWidget * {
            return path == QStringLiteral("/role-chooser-view") ? new RoleChooserView : nullptr;
        };
        app.show();
        // Calling an empty std::function throws, so the default of no preparation has to be
        // skipped here.
        if (prepare)
            prepare(app);
        app.signIn(devdemo::newAccountEmail);
        app.navigation->clearStackAndShow(QStringLiteral("/role-chooser-view"));
        view = qobject_cast<RoleChooserView *>(app.navigation->currentPage());
    }

    template<typename T>
    T *find(const char *name) const
    {
        // Gives nullptr when no child has both this name and the type T.
        return view->findChild<T *>(QString::fromLatin1(name));
    }
    // Taps the patient button and waits until the choice is over. True means finished, not
    // successful: the offline test gets true from a choice that failed.
    bool choosePatient()
    {
        find<AppButton>("role-chooser-patient")->tap();
        // A successful choice replaces the page and clears view, while a failed one leaves the
        // page with nothing busy. The null test comes first so that a deleted page is not
        // dereferenced.
        return spinUntil([&] { return !view || !view->viewModel()->anyBusy(); });
    }

    AppServices app;
    QPointer<RoleChooserView> view;
};

// A new account that already has a therapist's care and an appointment.
void withCareAndAppointment(AppServices &app, bool intakeCompleted)
{
    DevStore &store = app.backend.server.store();
    // The demo account must already be in the store, because the lookup is dereferenced unchecked.
    // The result is copied, so the later changes to the store do not affect it.
    const DevUser user = *store.userBySignInName(QString::fromLatin1(devdemo::newAccountEmail));
    store.setCare({user.id, QString::fromLatin1(devdemo::professionalId), intakeCompleted});
    DevReservation appointment;
    appointment.patientUserId = user.id;
    appointment.professionalId = QString::fromLatin1(devdemo::professionalId);
    // 86,400,000 ms is 24 hours, counted from the backend's own clock, so the appointment is still
    // ahead whatever the real time is.
    appointment.startUtcMs = app.backend.time.nowUtcMs() + 86'400'000;
    store.addReservation(appointment);
}

} // namespace

// The tests create their own Chooser, so a role chosen in one does not reach the next.
class TestRoleChooserView : public QObject
{
    Q_OBJECT

private slots:
    // Every size and both themes: nothing clipped or overlapping; screenshots.
    void everySize_data() { testing_support::addScreenRows(testing_support::compactScreenSizes()); }
    void everySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        Chooser chooser;
        testing_support::showScreen(&chooser.app.window, size);
        QVERIFY_GEOMETRY(&chooser.app.window);
        QVERIFY(!testing_support::saveScreen(&chooser.app.window,
                                             testing_support::screenName(QStringLiteral("role-chooser"), size, dark))
                     .isEmpty());
    }

    void itsTexts()
    {
        Chooser chooser;
        // Checked first, because find goes through view and would dereference null if another page
        // had come up.
        QVERIFY(chooser.view);
        QCOMPARE(chooser.find<TextLine>("role-chooser-shell")->text(), QStringLiteral("¿Cómo vas a usar la app?"));
        QCOMPARE(chooser.find<AppButton>("role-chooser-patient")->params().label, QStringLiteral("Soy paciente"));
        QCOMPARE(chooser.find<AppButton>("role-chooser-professional")->params().label, QStringLiteral("Soy profesional"));
        QCOMPARE(chooser.find<AppButton>("role-chooser-logout")->params().label, QStringLiteral("Cerrar sesión"));
        // The error line exists from the start, without text; the offline test below relies on its
        // room being there.
        QVERIFY(chooser.find<TextLine>("role-chooser-error")->text().isEmpty());
    }

    void thePatientChoiceOpensThePatientSide_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<int>("care"); // 0 none, 1 care without intake, 2 care with intake
        QTest::addColumn<QString>("route");
        // With an intake link the intake decides: not sent leads to the intake page, even with an
        // appointment, and sent leads home. Without a link an appointment is enough for the home
        // page although the intake is not sent, and with neither the patient waits for a
        // therapist.
        QTest::newRow("no therapist, no intake link") << "" << 0 << "/waiting-therapist-view";
        QTest::newRow("intake link, intake not sent, with an appointment")
            << QString::fromLatin1(devdemo::professionalSlug) << 1 << "/client-pending-intake-view";
        QTest::newRow("intake link, nothing else") << QString::fromLatin1(devdemo::professionalSlug) << 0
                                                   << "/client-pending-intake-view";
        QTest::newRow("no intake link, an appointment, intake not sent") << "" << 1 << "/client-home-view";
        QTest::newRow("intake link, intake sent") << QString::fromLatin1(devdemo::professionalSlug) << 2
                                                  << "/client-home-view";
    }

    void thePatientChoiceOpensThePatientSide()
    {
        QFETCH(QString, slug);
        QFETCH(int, care);
        QFETCH(QString, route);
        // Capturing by reference is fine because the constructor calls this before it returns.
        // Care 0 stores nothing, 1 stores an unfinished intake and 2 a finished one.
        Chooser chooser([&](AppServices &app) {
            if (care > 0)
                withCareAndAppointment(app, care == 2);
        });
        // Set before the tap, since the choice of route depends on it.
        chooser.app.flow->slug = slug;
        QVERIFY(chooser.choosePatient());
        // Comparing the whole stack shows that the chooser is gone, so there is no way back to a
        // choice already made.
        QCOMPARE(chooser.app.navigation->pageStack(), QStringList{route});
        QCOMPARE(chooser.app.backend.server.requestsTo("/api/app/account-setup/choose-patient").size(), 1);
    }

    void aFailedChoiceStaysWithItsText()
    {
        Chooser chooser;
        // The server holds the answer so the saving state can be looked at.
        chooser.app.backend.server.faults().hold("/api/app/account-setup/choose-patient");
        auto *patient = chooser.find<AppButton>("role-chooser-patient");
        patient->tap();
        // The request has reached the server and stays unanswered, which keeps the page in its
        // saving state for the checks below.
        QVERIFY(spinUntil([&] { return chooser.app.backend.server.heldCount() == 1; }));
        QVERIFY(chooser.view->viewModel()->busy(RoleChooserViewModel::patientKey()));
        QCoreApplication::processEvents();
        QCOMPARE(patient->params().label, QStringLiteral("Guardando…"));
        // All three buttons lose their action while the choice is saved, so neither a second
        // choice nor a sign-out can cross it.
        QVERIFY(!patient->hasAction());
        QVERIFY(!chooser.find<AppButton>("role-chooser-professional")->hasAction());
        QVERIFY(!chooser.find<AppButton>("role-chooser-logout")->hasAction());
        chooser.app.backend.server.answerHeld(DevReply::error(409, QStringLiteral("La cuenta ya tiene un rol.")));
        QVERIFY(spinUntil([&] { return !chooser.view->viewModel()->anyBusy(); }));
        QCoreApplication::processEvents();
        QCOMPARE(chooser.find<TextLine>("role-chooser-error")->text(), QStringLiteral("La cuenta ya tiene un rol."));
        QVERIFY(chooser.find<TextLine>("role-chooser-error")->isVisible());
        // A refusal leaves the person on this page, and the same button gets its first label back
        // for another try.
        QCOMPARE(chooser.app.navigation->currentRoute(), QStringLiteral("/role-chooser-view"));
        QCOMPARE(patient->params().label, QStringLiteral("Soy paciente"));

        // The next choice clears the text and succeeds.
        QVERIFY(chooser.choosePatient());
        QCOMPARE(chooser.app.navigation->currentRoute(), QStringLiteral("/waiting-therapist-view"));
    }

    // A choice that fails offline says so in the room kept for it under the
    // text: neither button moves (they went 66 px down, and the retry landed
    // on the text), and the retry, where the first press was, chooses again.
    // Compact and desktop, both themes (pictures: role-chooser-offline-*).
    void anOfflineFailureMovesNoButton_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        // Two sizes by two themes make four rows. The label comes from the width: 420 is below 840
        // and reads compact, 1280 reads desktop.
        for (const QSize size : {QSize(420, 820), QSize(1280, 800)})
            for (const bool dark : {false, true})
                QTest::addRow("%s, %s", size.width() >= 840 ? "desktop" : "compact", dark ? "dark" : "light") << size << dark;
    }
    void anOfflineFailureMovesNoButton()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        Chooser chooser;
        testing_support::showScreen(&chooser.app.window, size);
        QWidget *window = &chooser.app.window;
        // Positions are taken relative to the window, not to the parent, so a shift of any
        // container in between shows up as well.
        const auto places = [&] {
            QList<QRect> out;
            for (const char *key : {"role-chooser-patient", "role-chooser-professional", "role-chooser-logout"}) {
                auto *button = chooser.find<QWidget>(key);
                out.append(QRect(button->mapTo(window, QPoint(0, 0)), button->size()));
            }
            return out;
        };
        // Measured after the window has its final size and before the failure, so any difference
        // later comes from the error text.
        const QList<QRect> before = places();
        // The server is gone before the tap, so the error text has to come from the app and not
        // from an answer.
        chooser.app.backend.server.goAway();
        QVERIFY(chooser.choosePatient());
        QCoreApplication::processEvents();
        auto *error = chooser.find<TextLine>("role-chooser-error");
        QVERIFY(!error->text().isEmpty());
        QCOMPARE(chooser.view->viewModel()->error(), std::optional<QString>(error->text()));
        QCOMPARE(places(), before);
        const QRect line(error->mapTo(window, QPoint(0, 0)), error->size());
        // QRect::bottom is the last row inside the rectangle: a line at 100 with height 40 ends at
        // 139, and a button at 140 passes.
        QVERIFY(line.bottom() < before.first().top());
        // The height the wrapped text needs at this width must fit the room kept for it; otherwise
        // the message would be cut although no button moved.
        QVERIFY(error->heightForWidth(error->width()) <= error->height());
        QVERIFY_GEOMETRY(window);
        QVERIFY(!testing_support::saveScreen(window, testing_support::screenName(QStringLiteral("role-chooser-offline"), size, dark))
                     .isEmpty());
    }

    void theProfessionalChoiceOpensTheApplicationOnTop()
    {
        Chooser chooser;
        chooser.find<AppButton>("role-chooser-professional")->tap();
        QVERIFY(spinUntil([&] { return chooser.app.navigation->currentRoute() == QStringLiteral("/professional-apply-view"); }));
        // Unlike the patient choice, this one adds a page and keeps the chooser beneath it, so
        // going back allows another choice.
        QCOMPARE(chooser.app.navigation->pageStack(), (QStringList{"/role-chooser-view", "/professional-apply-view"}));
        QVERIFY(chooser.app.navigation->back());
        QCOMPARE(chooser.app.navigation->currentRoute(), QStringLiteral("/role-chooser-view"));
    }

    void signingOut()
    {
        Chooser chooser;
        chooser.find<AppButton>("role-chooser-logout")->tap();
        QVERIFY(spinUntil([&] { return chooser.app.navigation->currentRoute() == QStringLiteral("/login-view"); }));
        // The route alone would not prove a sign-out; the stored refresh token has to be gone too,
        // or the next start could resume the session.
        QVERIFY(!chooser.app.auth->heldRefreshToken());
    }
};

QTEST_MAIN(TestRoleChooserView)
#include "test_role_chooser_view.moc"
