#include "ui/views/session/in_review/in_review_view.h"

#include "core/app_lifecycle.h"
#include "support/geometry_check.h"
#include "support/app_services.h"
#include "support/run_sync.h"
#include "dev_reply.h"
#include "ui/views/session/in_review/in_review_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/notice_banner.h"
#include "ui/widgets/common/text_line.h"

#include <QTest>

using testing_support::AppServices;
using testing_support::spinUntil;

namespace {

// A signed-in app with the in-review page on top, built anew by each test. The email picks the
// account, and with it the status that the server reports.
struct Review {
    explicit Review(const char *email)
    {
        // The app member is already constructed when this body runs, but no page has been built,
        // so a page that looks up the lifecycle finds the instance that resume() drives.
        core::locator().replace<core::AppLifecycle>(lifecycle = new core::AppLifecycle);
        // Only the in-review route gets a widget. Any other route yields null, so a test can check
        // that the app went there by the route's name, but not by its page.
        app.pages = [](const QString &path, const QVariant &) -> QWidget * {
            return path == QStringLiteral("/in-review-view") ? new InReviewView : nullptr;
        };
        app.show();
        app.signIn(email);
        // Opens the page explicitly, so the tests don't depend on where signing in leads.
        app.navigation->clearStackAndShow(QStringLiteral("/in-review-view"));
        view = qobject_cast<InReviewView *>(app.navigation->currentPage());
    }

    // Gives null when the page has no child of that type and name. Callers use the result without
    // a check, so an object name changed in the view has to change here too.
    template<typename T>
    T *find(const char *name) const
    {
        return view->findChild<T *>(QString::fromLatin1(name));
    }
    // Counts from the start of the app, so the check made on opening the page is included: 1 after
    // the constructor has settled, 2 after one resume.
    int statusChecks() { return app.backend.server.requestsTo("/api/app/account-setup/status").size(); }
    bool settled()
    {
        // A view that has been destroyed counts as idle, so the wait also ends when the page is
        // replaced while a check runs.
        const bool idle = spinUntil([&] { return !view || !view->viewModel()->anyBusy(); });
        // The screen hears of the last change on the next turn of the event
        // loop; deliver it, so neither the view nor a later spy sees it late.
        QCoreApplication::sendPostedEvents();
        return idle;
    }
    // Passes through Paused first, so that Resumed arrives as a change of state, as it does when
    // an app comes back to the foreground.
    void resume()
    {
        lifecycle->setState(core::AppLifecycleState::Paused);
        lifecycle->setState(core::AppLifecycleState::Resumed);
    }
    // Changes only the server's record; the page learns of it at its next check, so a resume has
    // to follow. It edits a copy and writes it back, and always for the rejected therapist, so it
    // suits only a Review built with that account.
    void approve()
    {
        DevStore &store = app.backend.server.store();
        DevUser user = *store.userBySignInName(QString::fromLatin1(devdemo::rejectedTherapistEmail));
        user.reviewStatus = QStringLiteral("approved");
        store.updateUser(user);
    }

    AppServices app;
    core::AppLifecycle *lifecycle = nullptr;
    // Becomes null by itself when the page is deleted. A test that opens a fresh page has to
    // assign it again, since find() and settled() work on this pointer.
    QPointer<InReviewView> view;
};

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the slot it is named after.
class TestInReviewView : public QObject
{
    Q_OBJECT

private slots:
    // Every size and both themes: nothing clipped or overlapping; screenshots.
    void everySize_data() { testing_support::addScreenRows(); }
    void everySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // Declared before the Review, so the page is built under this theme and is gone before the
        // theme object is.
        testing_support::ScreenTheme theme(dark);
        Review review(devdemo::rejectedTherapistEmail);
        QVERIFY(review.settled());
        QCOMPARE(review.app.navigation->currentRoute(), QStringLiteral("/in-review-view"));
        testing_support::showScreen(&review.app.window, size);
        QVERIFY_GEOMETRY(&review.app.window);
        // An empty result means that no picture was saved, which fails the test.
        QVERIFY(!testing_support::saveScreen(&review.app.window,
                                             testing_support::screenName(QStringLiteral("in-review"), size, dark))
                     .isEmpty());
    }

    void aRejectedTherapistSeesTheAccountNotEnabled()
    {
        Review review(devdemo::rejectedTherapistEmail);
        QVERIFY(review.settled());
        QCOMPARE(review.find<TextLine>("in-review-shell")->text(), QStringLiteral("Cuenta no habilitada"));
        QVERIFY(review.find<TextLine>("in-review-shell")->isHeading());
        QCOMPARE(review.find<TextLine>("in-review-text")->text(),
                 QStringLiteral("Tu solicitud para ejercer como profesional no fue habilitada. Si creés que fue un "
                                "error, escribinos y lo revisamos."));
        // isVisible() also needs every ancestor to be shown, so this says something only because
        // the Review has shown the window.
        QVERIFY(!review.find<NoticeBanner>("in-review-approval-notice")->isVisible());
        // The same widget serves both kinds of account: here it warns, while an application under
        // review gets the primary tone and a message that begins with "Mientras tanto".
        QCOMPARE(review.find<NoticeBanner>("in-review-pause-notice")->params().tone, NoticeBannerTone::warn);
        QCOMPARE(review.find<NoticeBanner>("in-review-pause-notice")->params().message,
                 QStringLiteral("No podés ver pacientes, turnos ni el chat profesional."));
        QCOMPARE(review.app.navigation->currentRoute(), QStringLiteral("/in-review-view"));
    }

    void anApplicationUnderReviewKeepsItsTextsUntilApproved()
    {
        Review review(devdemo::newAccountEmail);
        QVERIFY(review.settled());
        QCOMPARE(review.find<TextLine>("in-review-shell")->text(), QStringLiteral("Tu cuenta está en revisión"));
        QVERIFY(review.find<NoticeBanner>("in-review-approval-notice")->isVisible());
        QCOMPARE(review.find<NoticeBanner>("in-review-pause-notice")->params().tone, NoticeBannerTone::primary);
        QCOMPARE(review.find<NoticeBanner>("in-review-pause-notice")->params().message,
                 QStringLiteral("Mientras tanto no podés ver pacientes, turnos ni el chat profesional."));
        review.resume();
        // The page hears of its check before the request reaches the stand-in:
        // wait for the stand-in to count it, then for its answer to be read.
        QVERIFY(spinUntil([&] { return review.statusChecks() >= 2; }));
        QVERIFY(review.settled());
        // One check from opening and one from the resume. Comparing after settled() lets a doubled
        // check show up as 3.
        QCOMPARE(review.statusChecks(), 2);
        QCOMPARE(review.find<TextLine>("in-review-shell")->text(), QStringLiteral("Tu cuenta está en revisión"));
        QCOMPARE(review.app.navigation->currentRoute(), QStringLiteral("/in-review-view"));
    }

    void theFirstCheckShowsTheLoadingShapes()
    {
        Review review(devdemo::rejectedTherapistEmail);
        // The constructor's own check has to be answered first, or the hold set below could catch
        // that one instead of the fresh page's.
        QVERIFY(review.settled());
        // A fresh screen whose first check the server holds, so the loading
        // state can be looked at however fast or slow the answer would be.
        review.app.backend.server.faults().hold("/api/app/account-setup/status");
        review.app.navigation->clearStackAndShow(QStringLiteral("/in-review-view"));
        review.view = qobject_cast<InReviewView *>(review.app.navigation->currentPage());
        // Once the server holds the request, the busy state can't end by itself, so the checks
        // below don't depend on timing.
        QVERIFY(spinUntil([&] { return review.app.backend.server.heldCount() == 1; }));
        QVERIFY(review.view->viewModel()->busy(InReviewViewModel::contentKey()));
        // Lets the view react to the busy flag before its skeleton is read.
        QCoreApplication::processEvents();
        QVERIFY(review.view->findChild<AppSkeleton *>()->isLoading());
        // However the held request ends, the loading shapes have to go. The test asks for no more
        // than that, not for what the page then shows.
        review.app.backend.server.dropHeld();
        QVERIFY(review.settled());
        QVERIFY(!review.view->findChild<AppSkeleton *>()->isLoading());
    }

    void approvalFoundOnResumeOpensTheTherapistsDay()
    {
        Review review(devdemo::rejectedTherapistEmail);
        QVERIFY(review.settled());
        // A failed check keeps the status read before, beside its failure.
        review.app.backend.server.faults().answerNext("/api/app/account-setup/status",
                                                      DevReply::error(500, QStringLiteral("Error interno.")));
        review.resume();
        QVERIFY(spinUntil([&] { return review.view->viewModel()->pageLoadFailed(); }));
        // The opening check and the failed one, 1 + 1.
        QCOMPARE(review.statusChecks(), 2);
        QCOMPARE(review.find<TextLine>("in-review-shell")->text(), QStringLiteral("Cuenta no habilitada"));

        // The page still shows the refusal after this line; only the check made by the next resume
        // finds the approval.
        review.approve();
        review.resume();
        QVERIFY(spinUntil([&] { return review.app.navigation->currentRoute() == QStringLiteral("/today-view"); }));
        // Left for good: a later resume checks nothing.
        const int checks = review.statusChecks();
        // The count was taken after the page was left, so any further check would raise it. The
        // view isn't consulted, as it may be gone by now.
        review.resume();
        QCoreApplication::processEvents();
        QCOMPARE(review.statusChecks(), checks);
    }

    // Every road to the status check (opening the page, coming back to the
    // foreground, "Reintentar", F5) meeting an error status or an answer that
    // cannot be read: the failure with "Reintentar" and no status it did not
    // read; a check that failed after one worked keeps what that one read.
    void aCheckThatFailedSaysSo_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("unreadable");
        // Four roads times two kinds of failure make 8 rows, named for example "open 500" or
        // "retry unreadable".
        for (const char *road : {"open", "resume", "retry", "reload"})
            for (const bool unreadable : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(road), unreadable ? u"unreadable" : u"500")))
                    << QString::fromLatin1(road) << unreadable;
    }

    // "open" and "retry" share one path up to the failure on a fresh page; "retry" then goes on to
    // tap the button and expects the status to appear.
    void aCheckThatFailedSaysSo()
    {
        QFETCH(QString, road);
        QFETCH(bool, unreadable);
        const QByteArray statusPath = "/api/app/account-setup/status";
        Review review(devdemo::newAccountEmail);
        QVERIFY(review.settled());
        DevFaults &faults = review.app.backend.server.faults();
        // The two kinds fail at different stages: one has an error status, the other a 200 whose
        // JSON breaks off and can't be parsed. Both have to lead to the same screen.
        const auto fail = [&] {
            constexpr int times = 20; // whatever the client tries again
            if (unreadable)
                faults.answerNext(statusPath, DevReply::text(200, "{\"sin cerrar\": [", "application/json"), times);
            else
                faults.status(statusPath, 500, times);
        };
        // Asks whether the widget is shown within the page, whatever the state of the window. A
        // missing widget counts as not shown, so the negated checks also pass when it was never
        // created.
        const auto shown = [&review](const char *name) {
            auto *widget = review.view->findChild<QWidget *>(QString::fromLatin1(name));
            return widget && widget->isVisibleTo(review.view);
        };
        fail();
        if (road == u"resume") {
            review.resume();
        } else if (road == u"reload") {
            // Calls the view model's reload directly instead of sending a key press. Nothing waits
            // for it here; the wait below sees its outcome.
            core::spawn(review.view->viewModel()->reload(), "test.reload");
        } else {
            // A fresh page whose first check fails.
            review.app.navigation->clearStackAndShow(QStringLiteral("/in-review-view"));
            review.view = qobject_cast<InReviewView *>(review.app.navigation->currentPage());
            QVERIFY(review.view);
        }
        // Waiting for the failure comes first, because settled() alone could succeed before the
        // new check has begun.
        QVERIFY(spinUntil([&] { return review.view->viewModel()->pageLoadFailed(); }));
        QVERIFY(review.settled());
        // True when the page that settled earlier is still in use and has a status to keep; "open"
        // and "retry" replaced it with one that has read nothing.
        const bool readBefore = road == u"resume" || road == u"reload";
        if (readBefore) {
            // Over the status read before: a bar over the page, worded as
            // an update, and no notice of a first check in its column.
            QVERIFY(!shown("in-review-load-error"));
            QVERIFY(shown("in-review-load-error-reload"));
            QCOMPARE(review.find<TextLine>("in-review-load-error-reload-message")->text(),
                     QStringLiteral("No se pudo actualizar el estado de tu cuenta."));
            QVERIFY(shown("in-review-load-error-reload-retry"));
        } else {
            QVERIFY(shown("in-review-load-error"));
            QCOMPARE(review.find<TextLine>("in-review-load-error-message")->text(),
                     QStringLiteral("No se pudo consultar el estado de tu cuenta."));
            QVERIFY(shown("in-review-load-error-retry"));
        }
        // Signing out has to stay possible whether or not a status is known.
        QVERIFY(shown("in-review-logout"));
        // The status shows only when a check read it.
        QCOMPARE(shown("in-review-shell"), readBefore);
        QCOMPARE(shown("in-review-approval-notice"), readBefore);
        if (readBefore)
            QCOMPARE(review.find<TextLine>("in-review-shell")->text(), QStringLiteral("Tu cuenta está en revisión"));
        if (road != u"retry")
            return;
        // Some of the 20 prepared failures are still waiting, and without this the retry would
        // meet one of them.
        faults.clear();
        QVERIFY(review.find<AppButton>("in-review-load-error-retry")->tap());
        QVERIFY(spinUntil([&] { return review.view->viewModel()->pageContentKnown(); }));
        QVERIFY(review.settled());
        QVERIFY(!shown("in-review-load-error"));
        QVERIFY(shown("in-review-shell"));
        QCOMPARE(review.find<TextLine>("in-review-shell")->text(), QStringLiteral("Tu cuenta está en revisión"));
    }

    // The failed first check at every size and in both themes: the failure
    // with "Reintentar" and "Cerrar sesión", nothing clipped; screenshots.
    void aFailedCheckAtEverySize_data() { testing_support::addScreenRows(); }
    void aFailedCheckAtEverySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        Review review(devdemo::newAccountEmail);
        QVERIFY(review.settled());
        // Set for 20 answers, so that a repeated request fails as well and the page stays in its
        // failed state for the picture.
        review.app.backend.server.faults().status("/api/app/account-setup/status", 500, 20);
        review.app.navigation->clearStackAndShow(QStringLiteral("/in-review-view"));
        review.view = qobject_cast<InReviewView *>(review.app.navigation->currentPage());
        QVERIFY(review.view);
        QVERIFY(spinUntil([&] { return review.view->viewModel()->pageLoadFailed(); }));
        QVERIFY(review.settled());
        testing_support::showScreen(&review.app.window, size);
        QVERIFY(review.find<QWidget>("in-review-load-error-retry")->isVisible());
        QVERIFY(!review.find<QWidget>("in-review-shell")->isVisible());
        QVERIFY_GEOMETRY(&review.app.window);
        QVERIFY(!testing_support::saveScreen(&review.app.window,
                                             testing_support::screenName(QStringLiteral("in-review-load-failed"), size, dark))
                     .isEmpty());
    }

    void aResumeDuringSignOutChecksNothing()
    {
        Review review(devdemo::rejectedTherapistEmail);
        QVERIFY(review.settled());
        // The stored session takes its time to go.
        review.app.backend.storage.hanging.append(FakeSecureStore::Op::remove);
        QCOMPARE(review.find<AppButton>("in-review-logout")->params().label, QStringLiteral("Cerrar sesión"));
        // Starts a sign-out that can't finish, since removing the stored session hangs.
        review.find<AppButton>("in-review-logout")->tap();
        QCoreApplication::processEvents();
        const int checks = review.statusChecks();
        review.resume();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(review.statusChecks(), checks);
        // The sign-out is still under way, so the unchanged count was measured during it and not
        // after it.
        QVERIFY(review.view->viewModel()->leaving());
    }
};

QTEST_MAIN(TestInReviewView)
#include "test_in_review_view.moc"
