/*
 * Drives the sign-in page in a real window over fake services and checks what the user meets
 * there: layouts, texts, focus, errors and notices. A Screen puts the services together, runs a
 * test's own preparation, and only then builds the page, so whatever the page must find at its
 * start belongs in that preparation. Tests look widgets up by object name in the layout now on
 * show, act by taps and key events, and wait with spinUntil for answers that come later. For the
 * notices about an earlier session, endTheSession plays out how that session ended, using
 * startAgain for a fresh session service over the same stores.
 */
#include "ui/views/session/login/login_view.h"

#include "config/app_settings.h"

#include "firebase/firebase_setup.h"
#include "config/flavor.h"
#include "firebase/firebase_app.h"
#include "fakes/fake_preferences.h"
#include "support/app_services.h"
#include "support/geometry_check.h"
#include "support/run_sync.h"
#include "platform/browser_web_auth_session.h"
#include "services/notes/sesiones_api_service.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "ui/views/session/login/login_desktop_layout.h"
#include "ui/views/session/login/login_view_model.h"
#include "ui/views/session/login/sign_in_button.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/input_frame.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QLabel>
#include <QTest>

using testing_support::AppServices;
using testing_support::spinUntil;

namespace {

// Screen registers these unless a test asks for none; withoutFirebaseOnlyEmail shows which buttons
// depend on them.
FirebaseOptions someFirebaseOptions()
{
    return FirebaseOptions{QStringLiteral("key"), QStringLiteral("1:1:web:1"), QStringLiteral("1"),
                           QStringLiteral("halvora"), QStringLiteral("halvora.firebaseapp.com"),
                           QStringLiteral("halvora.appspot.com")};
}

// One sign-in page on show, with the services behind it. The destructor's body runs before the
// members go, so the Firebase apps are deleted while the window and its page still exist.
struct Screen {
    // The width decides which layout the test gets; the height stays at 760 unless the test calls
    // showScreen with a full size.
    explicit Screen(int width, bool firebase = true, std::function<void(AppServices &)> prepare = {})
    {
        // This comes before the view model is made, so a session ended here, or a service replaced
        // here, is what the page finds when it is built.
        if (prepare)
            prepare(app);
        // The production flavour, whose deployment here configures no Firebase project.
        if (!F::isSet())
            F::setAppFlavor(Flavor::prod);
        // Done before the page is created, because the Apple and Google buttons stay hidden on a
        // page built without it.
        if (firebase)
            FirebaseApp::initializeApp(someFirebaseOptions());
        // The view model is made without a parent; model() later finds it among the page's
        // children, so it stays reachable through the page.
        page = LoginView::createPage(new LoginViewModel(QUrl()));
        page->setParent(app.navigator);
        app.navigator->addWidget(page);
        app.navigator->setCurrentWidget(page);
        // Sized before it is shown, so the first layout on screen is already the one for this
        // width.
        app.window.resize(width, 760);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app.window));
        QCoreApplication::processEvents();
    }
    // Firebase apps are registered for the whole process. Left in place, they would carry over
    // into the next test, and the one that wants no Firebase would see the Apple and Google
    // buttons.
    ~Screen() { FirebaseApp::deleteAllForTests(); }

    LayoutHost *host() const { return page->findChild<LayoutHost *>(); }
    // Changes when the width crosses the switch between compact and desktop. A widget pointer
    // taken earlier then belongs to the layout that was left, so look it up again after a resize.
    QWidget *current() const { return host()->currentView(); }
    LoginViewModel *model() const { return page->findChild<LoginViewModel *>(); }
    template<typename T>
    T *find(const char *name) const
    {
        // Searches only the layout on show. A wrong name, or a type that does not match, gives
        // null, and many callers use the result without a check.
        return current()->findChild<T *>(QString::fromLatin1(name));
    }
    // Two rounds of events: what the first round posts while the layouts change gets its turn in
    // the second.
    void resize(int width)
    {
        app.window.resize(width, 760);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Holds the window and the navigator that parents the page, so page needs no deletion of its
    // own.
    AppServices app;
    QWidget *page = nullptr;
};

// Halvora started again on the same computer: a new session service over
// the same keyring, the same preferences and the same server, in place of
// the one there was.
AuthService *startAgain(AppServices &app, FakePreferences &preferences)
{
    AuthService::Dependencies deps;
    // The API service is the one already registered, so the new session service talks to the same
    // fake server as the old one.
    deps.api = &core::locator().get<ApiService>();
    deps.storage = &app.backend.storage;
    deps.scheduler = &app.backend.time;
    deps.clock = &app.backend.time;
    // Does nothing, so a session that ends under this service changes no route; these endings are
    // played before the sign-in page exists.
    deps.clearStackAndShow = [](const QString &) {};
    // Only the address is handed over, so the caller's preferences have to outlive the service.
    deps.preferences = &preferences;
    // Both the test's pointer and the locator must name the new service; otherwise the test would
    // act on one session while the page asks about another.
    app.auth = new AuthService(deps);
    core::locator().replace<AuthService>(app.auth);
    // The stored pair is read asynchronously. Waiting here means callers see the session as
    // restored, or as absent, and not a state in between.
    testing_support::runSync(app.auth->tokensLoaded());
    return app.auth;
}

// How the last session ended before the sign-in page shows, each way the
// program has a word for (or none).
void endTheSession(const QString &end, AppServices &app, FakePreferences &preferences)
{
    FakeSecureStore &keyring = app.backend.storage;
    const auto signIn = [&] { app.signIn(devdemo::therapistEmail); };
    // The texts are the row names from everyNoticeOfTheStoredSession_data, compared letter for
    // letter. A row with no branch here ends in the QFAIL below instead of passing with no session
    // ended.
    if (end == u"a sign-out") {
        startAgain(app, preferences);
        signIn();
        testing_support::runSync(app.auth->logout());
    } else if (end == u"a sign-out whose pair the keyring kept") {
        startAgain(app, preferences);
        signIn();
        // Set after the sign-in, so the pair was stored normally and only its removal fails.
        keyring.failing = {FakeSecureStore::Op::remove};
        testing_support::runSync(app.auth->logout());
    } else if (end == u"a sign-out with no keyring service") {
        // Set before the service starts, so the whole session runs without a keyring: there is no
        // stored pair for the sign-out to leave behind.
        keyring.noKeyringService = true;
        startAgain(app, preferences);
        signIn();
        testing_support::runSync(app.auth->logout());
    } else if (end == u"the account deleted, its pair kept") {
        startAgain(app, preferences);
        signIn();
        keyring.failing = {FakeSecureStore::Op::remove};
        // The deletion has to report success although the keyring refuses to remove the pair: the
        // account is gone, and only the local copy stays.
        QVERIFY(testing_support::runSync(app.auth->deleteAccount()));
    } else if (end.startsWith(u"refused by the service")) {
        // Serves two rows: the plain refusal, and the one whose name ends in "its pair kept",
        // which also blocks the removal.
        startAgain(app, preferences);
        signIn();
        if (end.endsWith(u"its pair kept"))
            keyring.failing = {FakeSecureStore::Op::remove};
        // Both kinds are revoked, since with a working refresh token the service could renew the
        // access token and the session would go on.
        app.backend.server.revokeAccessTokens();
        app.backend.server.revokeRefreshTokens();
        // Any request that needs the session would do; the profile is asked for only to meet the
        // refusal. The error it throws is expected and dropped, as the ended session is what the
        // test is after.
        try {
            testing_support::runSync(app.auth->myProfile());
        } catch (...) {
        }
    } else if (end == u"a renewal the keyring refused, then a start") {
        // The keyring locked mid-session: the renewed pair stayed in memory
        // only; the program closed without a sign-out and opened again.
        app.backend.server.setTokenLifetimeSeconds(30);
        startAgain(app, preferences);
        signIn();
        // From here writes fail, but the pair from the sign-in is already stored. ensureSession
        // still succeeds, because the renewed pair can be used from memory.
        keyring.failing = {FakeSecureStore::Op::write};
        QVERIFY(testing_support::runSync(app.auth->ensureSession()));
        // The keyring works again before the second start, so what that start finds depends on
        // what was stored and not on a failing store.
        keyring.failing.clear();
        startAgain(app, preferences);
        // Proves the setup: the restarted service has no session to go on with, which is the case
        // the notice has to explain.
        QVERIFY(!app.auth->heldRefreshToken());
    } else {
        QFAIL(qPrintable(QStringLiteral("no such end: ") + end));
    }
    // The page under test starts with a working keyring whichever ending was played, so a later
    // sign-in attempt in the same test meets no leftover failure.
    keyring.failing.clear();
}

} // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name plus
// "_data" for its rows. Screens are built inside the test functions, so no row inherits another's
// page.
class TestLoginView : public QObject
{
    Q_OBJECT

private slots:
    // The landing and the e-mail form with a refused password, at every size
    // and in both themes: nothing clipped or overlapping (the column keeps
    // its height for its width beyond its 420 px cap); screenshots.
    void everySize_data() { testing_support::addScreenRows(testing_support::compactScreenSizes()); }
    void everySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // Built before the Screen, so the page is created in this theme, and destroyed after it,
        // so the theme holds for as long as the page lives.
        testing_support::ScreenTheme theme(dark);
        Screen screen(size.width());
        QWidget *window = &screen.app.window;
        // Screen took only the width from the row; this applies the height as well before the
        // geometry is measured.
        testing_support::showScreen(window, size);
        QVERIFY_GEOMETRY(window);
        QVERIFY(!testing_support::saveScreen(window, testing_support::screenName(QStringLiteral("sign-in"), size, dark))
                     .isEmpty());

        QVERIFY(screen.find<SignInButton>("login-email")->tap());
        QCoreApplication::processEvents();
        QTest::keyClicks(screen.find<QLineEdit>("login-email-field"), QStringLiteral("demo@halvora.app"));
        QTest::keyClicks(screen.find<QLineEdit>("login-password-field"), QStringLiteral("no es la clave"));
        QTest::keyClick(screen.find<QLineEdit>("login-password-field"), Qt::Key_Return);
        // The refusal comes back from the fake server asynchronously, so the test waits for the
        // line to show before it measures.
        QVERIFY(spinUntil([&] { return screen.find<TextLine>("login-error")->isVisible(); }));
        // The form and the error line have changed the content since the first measurement, so the
        // page is laid out again at the same size and checked anew.
        testing_support::showScreen(window, size);
        QVERIFY_GEOMETRY(window);
        QVERIFY(!testing_support::saveScreen(
                     window, testing_support::screenName(QStringLiteral("sign-in-email-error"), size, dark))
                     .isEmpty());
    }

    void bothLayoutsCarryTheKeys_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("desktop");
        // The two widths lie on either side of the switch: 839 still gives the compact layout, 840
        // is the first desktop width.
        QTest::newRow("compact") << 839 << false;
        QTest::newRow("desktop") << 840 << true;
    }

    void bothLayoutsCarryTheKeys()
    {
        QFETCH(int, width);
        QFETCH(bool, desktop);
        Screen screen(width);
        QCOMPARE(screen.host()->showsDesktop(), desktop);
        QCOMPARE(screen.find<SignInButton>("login-apple")->label(), QStringLiteral("Continuar con Apple"));
        QCOMPARE(screen.find<SignInButton>("login-google")->label(), QStringLiteral("Continuar con Google"));
        QCOMPARE(screen.find<SignInButton>("login-email")->label(), QStringLiteral("Continuar con email"));
        // The form's button is already there but hidden: the lookup has to find it, and the tap on
        // the e-mail button only reveals it.
        QVERIFY(!screen.find<SignInButton>("login-submit")->isVisible());
        QVERIFY(screen.find<SignInButton>("login-email")->tap());
        QCoreApplication::processEvents();
        QVERIFY(screen.find<SignInButton>("login-submit")->isVisible());
        QCOMPARE(screen.find<SignInButton>("login-submit")->label(), QStringLiteral("Ingresar"));
        QVERIFY(!screen.find<SignInButton>("login-email")->isVisible());
        QCOMPARE(screen.find<QLineEdit>("login-email-field")->placeholderText(), QStringLiteral("Email"));
        // Checks that the typed password is masked, whichever layout is on show.
        QCOMPARE(screen.find<QLineEdit>("login-password-field")->echoMode(), QLineEdit::Password);
        // Both are the kit's text field, with the look of every other field.
        const AppTextArea reference(AppTextArea::Params{.hint = QStringLiteral("Email"), .maxLines = 1});
        // The line edit sits somewhere inside its AppTextArea, so the loop climbs the parents
        // until it meets one or runs out. Comparing editor() with the field then rules out an
        // unrelated text area further up.
        for (const char *name : {"login-email-field", "login-password-field"}) {
            QWidget *field = screen.find<QLineEdit>(name);
            AppTextArea *box = nullptr;
            for (QWidget *up = field->parentWidget(); up && !box; up = up->parentWidget())
                box = qobject_cast<AppTextArea *>(up);
            QVERIFY2(box && box->editor() == field, name);
            // The reference box is never shown and so never laid out; its minimum height is the
            // figure to compare with the real height of the box on the page.
            QCOMPARE(box->frame()->height(), reference.frame()->minimumHeight());
            QCOMPARE(field->font(), reference.editor()->font());
        }
        // Both layouts move the cursor to the e-mail field: the button that
        // opened the form is gone, and the address is typed at once.
        QCoreApplication::processEvents();
        QVERIFY(screen.find<QLineEdit>("login-email-field")->hasFocus());
    }

    // Tab goes straight to the first button: the scroll areas take no focus.
    void tabSkipsTheScrollAreas_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("compact") << 700;
        // 700 is below the switch at 840 and 1280 above it, so the rows cover both layouts.
        QTest::newRow("desktop") << 1280;
    }

    void tabSkipsTheScrollAreas()
    {
        QFETCH(int, width);
        Screen screen(width);
        screen.app.window.activateWindow();
        // An area that accepted focus would be a Tab stop of its own, and the keyboard user would
        // land on it before reaching a button.
        for (QScrollArea *area : screen.current()->findChildren<QScrollArea *>())
            QCOMPARE(area->focusPolicy(), Qt::NoFocus);
        // The count has to start from nowhere: with a widget already focused, Tab would move on
        // from there and not reach the first button.
        QWidget *focused = QApplication::focusWidget();
        if (focused)
            focused->clearFocus();
        // With no widget focused, the key goes to the window itself, which hands focus to the
        // first stop in the chain.
        QTest::keyClick(&screen.app.window, Qt::Key_Tab);
        QTRY_VERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("login-apple"));
    }

    // The legal links are reached by Tab like every other control and Enter
    // opens the privacy page, in both layouts.
    void theLegalLinksTakeTheKeyboard_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("compact") << 700;
        QTest::newRow("desktop") << 1280;
    }

    void theLegalLinksTakeTheKeyboard()
    {
        QFETCH(int, width);
        Screen screen(width);
        screen.app.window.activateWindow();
        // Qt gives the application a focus widget only while one of its windows is active, so the
        // walk with Tab cannot begin earlier.
        QVERIFY(QTest::qWaitForWindowActive(&screen.app.window));
        // Each link is one Tab stop of its own, with the kit's ring; the
        // sentence around them takes no stop.
        for (const char *name : {"login-terms", "login-privacy"}) {
            auto *link = screen.find<TextLink>(name);
            QVERIFY(link);
            // At most 30 presses for each link, so a link missing from the chain fails the
            // comparison below instead of looping for ever. The second search goes on from the
            // first link and does not start over.
            for (int i = 0; i < 30 && QApplication::focusWidget() != link; ++i) {
                QWidget *from = QApplication::focusWidget();
                // Checked at each stop on the way: focus resting on a widget with no focus policy
                // would mean the chain leads through something that should be skipped.
                QVERIFY2(!from || from == &screen.app.window || from->focusPolicy() != Qt::NoFocus,
                         "a Tab stop that takes no focus");
                QTest::keyClick(from ? from : &screen.app.window, Qt::Key_Tab);
            }
            QCOMPARE(QApplication::focusWidget(), link);
            QVERIFY(link->showsFocusRing());
        }
        // The loop ended on the privacy link, so that is the one Enter activates.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(screen.app.launcher->opened.size(), 1);
        QCOMPARE(screen.app.launcher->opened.first(), QUrl(AppSettings::current().privacyPageUrl()));
        // Back to the first link: the stop before the second link is the first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), screen.find<TextLink>("login-terms"));
    }

    void withoutFirebaseOnlyEmail()
    {
        // The hidden buttons still exist, since the lookups are used without a null check; only
        // their visibility depends on Firebase.
        Screen screen(1000, false);
        QVERIFY(!screen.find<SignInButton>("login-apple")->isVisible());
        QVERIFY(!screen.find<SignInButton>("login-google")->isVisible());
        QVERIFY(screen.find<SignInButton>("login-email")->isVisible());
    }

    void theHeroTakesItsShare_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("hero");
        QTest::addColumn<int>("margin");
        QTest::addColumn<double>("titleSize");
        // At 1200 the hero is 640 wide with the larger margin and title; at 1040 it is 560 with
        // the smaller ones. Below that it keeps the same share of the width: at 900, 900 * 560 /
        // 1040 is about 484.6.
        QTest::newRow("1200") << 1200 << 640.0 << 64 << 52.0;
        QTest::newRow("1040") << 1040 << 560.0 << 40 << 40.0;
        QTest::newRow("900") << 900 << 900 * 560 / 1040.0 << 40 << 40.0;
    }

    void theHeroTakesItsShare()
    {
        QFETCH(int, width);
        QFETCH(double, hero);
        QFETCH(int, margin);
        QFETCH(double, titleSize);
        // The rule is checked first as a plain calculation, without a page, so a failure here
        // points to the formula and not to the layout.
        QCOMPARE(LoginDesktopLayout::heroWidth(width), hero);
        Screen screen(width);
        auto *layout = qobject_cast<LoginDesktopLayout *>(screen.current());
        QVERIFY(layout);
        // Widgets have whole pixels, so the 484.6 of the 900 row has to come out as 485.
        QCOMPARE(layout->hero()->width(), int(std::round(hero)));
        QCOMPARE(layout->hero()->widget()->layout()->contentsMargins().left(), margin);
        QCOMPARE(screen.find<TextLine>("login-hero-title")->style().size(), titleSize);
        QVERIFY(layout->signInColumn()->width() <= 420);
        // What the 640 hero leaves of 1200 for the sign-in side; the column inside it still keeps
        // to its cap of 420.
        if (width == 1200)
            QCOMPARE(layout->width() - layout->hero()->width(), 560);
    }

    // The service no longer accepted the session (during a recording): the
    // sign-in page says why it ended and that the recording is kept for the
    // same account, at every size and in both themes; screenshots.
    void aRefusedSessionIsExplained_data() { testing_support::addScreenRows(testing_support::compactScreenSizes()); }
    void aRefusedSessionIsExplained()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        Screen screen(size.width(), true, [](AppServices &app) {
            app.signIn(devdemo::therapistEmail);
            core::ServiceLocator &locator = core::locator();
            // The recording services are set up by hand, with the API service already registered
            // and the fake clock as both scheduler and clock.
            auto *sesiones = new SesionesApiService(locator.get<ApiService>());
            locator.replace<SesionesApiService>(sesiones);
            TramoUploadQueueService::Collaborators c;
            c.api = sesiones;
            c.scheduler = &app.backend.time;
            c.clock = &app.backend.time;
            auto *queue = new TramoUploadQueueService(std::move(c));
            locator.replace<TramoUploadQueueService>(queue);
            // The queue follows the session, and a recording is bound to it, before the refusal
            // further down. In the other order the session would end with no recording to speak
            // of.
            queue->followSessionsOf(*app.auth);
            // The recording under way when the session ends.
            queue->bind(QStringLiteral("5e551017-de00-4000-8000-0000000a0002"));
            // With both kinds of token revoked, the profile request cannot be saved by a renewal,
            // and the session ends as refused.
            app.backend.server.revokeAccessTokens();
            app.backend.server.revokeRefreshTokens();
            try {
                testing_support::runSync(app.auth->myProfile());
            } catch (...) {
            }
        });
        QWidget *window = &screen.app.window;
        testing_support::showScreen(window, size);
        auto *notice = screen.find<TextLine>("login-session-ended");
        QVERIFY(notice && notice->isVisible());
        // Two parts in one line: why the session ended, and what became of the recording, with the
        // account to return to. Without a recording only the first part is expected, as in
        // everyNoticeOfTheStoredSession.
        QCOMPARE(notice->text(),
                 QStringLiteral("Tu sesión se cerró porque el servidor ya no la acepta (venció o se cerró desde otro "
                                "lugar). Ingresá de nuevo para seguir. La grabación quedó guardada y cifrada en esta "
                                "computadora con todo su audio, y se va a enviar cuando vuelvas a ingresar con "
                                "demo@halvora.app."));
        QVERIFY_GEOMETRY(window);
        QVERIFY(!testing_support::saveScreen(
                     window, testing_support::screenName(QStringLiteral("sign-in-session-ended"), size, dark))
                     .isEmpty());
    }

    // Signing out oneself needs no explanation.
    void aSignOutShowsNoNotice()
    {
        Screen screen(1000, true, [](AppServices &app) {
            app.signIn(devdemo::therapistEmail);
            // Run to its end before the page is built, so the page starts with the session already
            // closed by the user.
            testing_support::runSync(app.auth->logout());
        });
        QVERIFY(!screen.find<TextLine>("login-session-ended")->isVisible());
    }

    // The keyring would not let the ended session's pair go: the page says
    // so once the sign-out has ended, also when it was shown while the
    // sign-out still ran (the privacy cover shows it first).
    void aSessionTheKeyringKeptIsSaid()
    {
        // Declared outside the Screen because the preparation starts the sign-out and the test
        // body follows it to its end.
        std::shared_ptr<testing_support::Outcome<void>> signingOut;
        Screen screen(1000, true, [&signingOut](AppServices &app) {
            app.signIn(devdemo::therapistEmail);
            app.backend.storage.failing = {FakeSecureStore::Op::remove};
            // The store now answers only after 200 ms on the fake clock. That clock moves when the
            // test advances it, so the sign-out is still open when the page appears.
            app.backend.storage.latencyMs = 200;
            signingOut = testing_support::start(app.auth->logout());
        });
        auto *notice = screen.find<TextLine>("login-session-ended");
        // Confirms the case being tested: the page is up, the sign-out is unfinished, and nothing
        // is said too early.
        QVERIFY(!signingOut->done);
        QVERIFY(!notice->isVisible());
        QVERIFY(spinUntil([&] {
            // Steps of 50 ms, so one delayed answer of the store takes four of them; between steps
            // the event loop runs whatever became due.
            screen.app.backend.time.advance(50);
            return signingOut->done;
        }));
        // The failed removal is not an error of the sign-out: it ends normally, and the page alone
        // tells of the pair left behind.
        QVERIFY(!signingOut->error);
        // A wait of its own, as the page may hear of the result a little after the sign-out is
        // done.
        QVERIFY(spinUntil([&] { return notice->isVisible(); }));
        QCOMPARE(notice->text(),
                 QStringLiteral("No se pudo borrar la sesión guardada en este equipo. La sesión ya está cerrada y no se "
                                "va a volver a usar para ingresar: Halvora la borra en cuanto el llavero del sistema lo "
                                "permita."));
        QVERIFY_GEOMETRY(&screen.app.window);
        QVERIFY(!testing_support::saveScreen(&screen.app.window,
                                             testing_support::screenName(QStringLiteral("sign-in-stored-session-kept"),
                                                                         QSize(1000, 760), false))
                     .isEmpty());
    }

    // Every word the sign-in page has about the session before it, each
    // from the way that session really ended: the service refused it, this
    // computer did not keep it, the keyring would not let its pair go (after
    // a sign-out, after the account's deletion), and none after a sign-out
    // (also on a computer whose bus has no keyring service: nothing was ever
    // stored there). Once the page shows an error of its own (a wrong
    // password) the old notice goes. Compact and desktop, light and dark;
    // screenshots, the legal line whole at 1440.
    void everyNoticeOfTheStoredSession_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("dark");
        // No account and no recordings, so this is the bare reason, without the sentence about a
        // kept recording.
        const QString refused = LoginViewModel::sessionEndedNoticeText(std::nullopt, 0);
        // The first text of each pair picks a branch in endTheSession and must match it exactly;
        // an empty second text means that no notice may show.
        const QList<std::pair<QString, QString>> ends{
            {QStringLiteral("a sign-out"), QString()},
            {QStringLiteral("a sign-out with no keyring service"), QString()},
            {QStringLiteral("a sign-out whose pair the keyring kept"), LoginViewModel::storedSessionLeftNoticeText()},
            {QStringLiteral("the account deleted, its pair kept"), LoginViewModel::deletedAccountLeftNoticeText()},
            {QStringLiteral("refused by the service"), refused},
            {QStringLiteral("refused by the service, its pair kept"),
             refused + QLatin1Char(' ') + LoginViewModel::storedSessionLeftNoticeText()},
            {QStringLiteral("a renewal the keyring refused, then a start"),
             LoginViewModel::storedSessionNotKeptNoticeText()},
        };
        // Seven endings in two themes give 14 rows. The theme is part of the row name, so a
        // failure tells which one it was.
        for (const auto &[end, notice] : ends)
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(end + (dark ? QStringLiteral(", dark") : QStringLiteral(", light"))))
                    << end << notice << dark;
    }

    void everyNoticeOfTheStoredSession()
    {
        QFETCH(QString, end);
        QFETCH(QString, notice);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        // Declared before the Screen so that it is destroyed later: the session service made by
        // startAgain keeps a pointer to it.
        FakePreferences preferences;
        Screen screen(420, true, [&](AppServices &app) { endTheSession(end, app, preferences); });
        QWidget *window = &screen.app.window;
        QString shot = end;
        // Makes the ending fit for a file name: "refused by the service, its pair kept" becomes
        // "refused-by-the-service-its-pair-kept".
        shot.replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(','));
        // 420 shows the compact layout and 1440 the desktop one, so the same page has to carry the
        // notice across the switch. The widgets are looked up inside the loop for that reason.
        for (const QSize &size : {QSize(420, 860), QSize(1440, 900)}) {
            testing_support::showScreen(window, size);
            auto *line = screen.find<TextLine>("login-session-ended");
            QVERIFY(line);
            QCOMPARE(line->isVisible(), !notice.isEmpty());
            if (!notice.isEmpty())
                QCOMPARE(line->text(), notice);
            QVERIFY_GEOMETRY(window);
            // The full stop stays beside the privacy link.
            auto *privacy = screen.find<TextLink>("login-privacy");
            auto *stop = screen.find<TextLine>("login-legal-stop");
            QVERIFY(privacy && stop);
            // The link and the full stop are compared in window coordinates, as positions within
            // their own parents need not share an origin.
            const QRect link(privacy->mapTo(window, QPoint(0, 0)), privacy->size());
            const QRect dot(stop->mapTo(window, QPoint(0, 0)), stop->size());
            // QRect::right() is the last pixel inside, left + width - 1. For a link at 100 and 50
            // wide it is 149; the stop would touch it at 150, and 148 to 151 is accepted. Equal
            // tops mean it has not wrapped to another line.
            QVERIFY2(dot.left() >= link.right() - 1 && dot.left() <= link.right() + 2 && dot.top() == link.top(),
                     qPrintable(QStringLiteral("link %1,%2 %3 wide; stop at %4,%5")
                                    .arg(link.x()).arg(link.y()).arg(link.width()).arg(dot.x()).arg(dot.y())));
            // Endings without a notice look alike, so they are pictured only at 1440, where the
            // legal line is the point of interest.
            if (!notice.isEmpty() || size.width() == 1440)
                QVERIFY(!testing_support::saveScreen(
                             window, testing_support::screenName(QStringLiteral("sign-in-notice-") + shot, size, dark))
                             .isEmpty());
        }
        // The rest is about a notice giving way to an error, which needs a notice to begin with.
        if (notice.isEmpty())
            return;

        // A wrong password: the page's own error, and no more of the old notice.
        QVERIFY(screen.find<SignInButton>("login-email")->tap());
        QCoreApplication::processEvents();
        QTest::keyClicks(screen.find<QLineEdit>("login-email-field"), QStringLiteral("demo@halvora.app"));
        QTest::keyClicks(screen.find<QLineEdit>("login-password-field"), QStringLiteral("no es la clave"));
        QTest::keyClick(screen.find<QLineEdit>("login-password-field"), Qt::Key_Return);
        QVERIFY(spinUntil([&] { return screen.find<TextLine>("login-error")->isVisible(); }));
        QVERIFY(!screen.find<TextLine>("login-session-ended")->isVisible());
        // The view model has dropped it too; a line hidden in one layout only could come back with
        // the other.
        QVERIFY(!screen.model()->sessionEndedNotice());
        QVERIFY_GEOMETRY(window);
        QVERIFY(!testing_support::saveScreen(
                     window, testing_support::screenName(QStringLiteral("sign-in-notice-then-error-") + shot,
                                                         QSize(1440, 900), dark))
                     .isEmpty());
        // Back across the switch: the compact layout has to show the error and not the notice it
        // was showing before the attempt.
        testing_support::showScreen(window, QSize(420, 860));
        QVERIFY(!screen.find<TextLine>("login-session-ended")->isVisible());
        QVERIFY(screen.find<TextLine>("login-error")->isVisible());
        QVERIFY_GEOMETRY(window);
    }

    void theLockNoticeNamesTheIdleMinutes()
    {
        Screen screen(1000);
        // The text carries the number of minutes, so a change of the idle limit or of the wording
        // shows up here.
        QCOMPARE(screen.find<TextLine>("login-lock-notice-text")->text(),
                 QStringLiteral("En esta compu, Halvora se bloquea sola tras 3 minutos sin uso."));
    }

    void typedTextSurvivesTheSwitchOfLayouts()
    {
        Screen screen(1000);
        screen.find<SignInButton>("login-email")->tap();
        QCoreApplication::processEvents();
        QTest::keyClicks(screen.find<QLineEdit>("login-email-field"), QStringLiteral("lucia@consultorio.uy"));
        // From 1000 to 700 the page goes from desktop to compact, with the form open and half
        // filled in.
        screen.resize(700);
        QVERIFY(!screen.host()->showsDesktop());
        // The lookup now runs in the compact layout, so this asks whether the text and the opened
        // form came along.
        QCOMPARE(screen.find<QLineEdit>("login-email-field")->text(), QStringLiteral("lucia@consultorio.uy"));
        QVERIFY(screen.find<QLineEdit>("login-email-field")->isVisible());
        // The view model holds the address as well, which is what a sign-in would read after the
        // switch.
        QCOMPARE(screen.model()->emailValue(), std::optional<QString>(QStringLiteral("lucia@consultorio.uy")));
    }

    void errorsShowAboveTheButtonsUntilTheNextAttempt()
    {
        Screen screen(1000);
        screen.find<SignInButton>("login-email")->tap();
        QCoreApplication::processEvents();
        QVERIFY(!screen.find<TextLine>("login-error")->isVisible());
        // The error line grows the column above the buttons; "Ingresar"
        // stays under the pointer that pressed it.
        auto *submit = screen.find<SignInButton>("login-submit");
        // The button is watched while the action runs, so a jump that is undone before the end is
        // still caught. Both fields are empty here, which is enough to raise the error.
        QVERIFY_NO_FAULTS(testing_support::movesDuringFaults(
            submit,
            [&] {
                submit->tap();
                QVERIFY(spinUntil([&] { return screen.find<TextLine>("login-error")->isVisible(); }));
            },
            QStringLiteral("an error")));
        QCOMPARE(screen.find<TextLine>("login-error")->text(), QStringLiteral("Ingresa tu email y contraseña."));
        QVERIFY(screen.find<TextLine>("login-error")->y() < screen.find<SignInButton>("login-apple")->y());

        // Enter in the password field signs in; busy, every sign-in button is inert.
        // The server holds the first answer so the busy state can be looked at.
        screen.app.backend.server.faults().hold("/connect/token");
        QTest::keyClicks(screen.find<QLineEdit>("login-email-field"), QStringLiteral("demo@halvora.app"));
        QTest::keyClicks(screen.find<QLineEdit>("login-password-field"), QStringLiteral("Halvora.demo-2026"));
        QTest::keyClick(screen.find<QLineEdit>("login-password-field"), Qt::Key_Return);
        // One held request means the attempt has reached the server, so the checks below look at a
        // sign-in truly under way.
        QVERIFY(spinUntil([&] { return screen.app.backend.server.heldCount() == 1; }));
        QVERIFY(screen.model()->isBusy());
        QVERIFY(spinUntil([&] { return screen.find<SignInButton>("login-submit")->label() == QStringLiteral("Ingresando..."); }));
        QVERIFY(!screen.find<SignInButton>("login-apple")->hasAction());
        QVERIFY(!screen.find<SignInButton>("login-google")->hasAction());
        QVERIFY(!screen.find<SignInButton>("login-submit")->hasAction());
        QCOMPARE(screen.find<SignInButton>("login-apple")->label(), QStringLiteral("Ingresando..."));
        // The earlier error goes when the new attempt starts, not when its answer comes.
        QVERIFY(!screen.find<TextLine>("login-error")->isVisible());

        // The held answer never comes; the next attempt goes through.
        screen.app.backend.server.dropHeld();
        // Losing the answer must end the busy state; a page still busy would leave its sign-in
        // buttons without an action.
        QVERIFY(spinUntil([&] { return !screen.model()->isBusy(); }));
        // Nothing is typed again: the fields kept their contents through the failure, so Enter
        // alone makes the second attempt.
        QTest::keyClick(screen.find<QLineEdit>("login-password-field"), Qt::Key_Return);
        QVERIFY(spinUntil([&] { return screen.app.navigation->currentRoute() == QStringLiteral("/today-view"); }));
    }

    // A connection failure reads in two lines: neither it nor a one-line
    // error moves "Ingresar" or the column around it.
    void aTwoLineErrorMovesNothing_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1000") << 1000;
        QTest::newRow("1280") << 1280;
        // All three widths are desktop ones, above the switch at 840.
        QTest::newRow("1440") << 1440;
    }

    void aTwoLineErrorMovesNothing()
    {
        QFETCH(int, width);
        Screen screen(width);
        screen.find<SignInButton>("login-email")->tap();
        QCoreApplication::processEvents();
        auto *submit = screen.find<SignInButton>("login-submit");
        auto *error = screen.find<TextLine>("login-error");
        QTest::keyClicks(screen.find<QLineEdit>("login-email-field"), QStringLiteral("demo@halvora.app"));
        QTest::keyClicks(screen.find<QLineEdit>("login-password-field"), QStringLiteral("Halvora.demo-2026"));
        auto *title = screen.find<TextLine>("login-title");
        // Two watches around one attempt: the outer one on the title, the inner one on the button.
        // Together they show that neither the top of the column nor the button shifts when the
        // error appears.
        QVERIFY_NO_FAULTS(testing_support::movesDuringFaults(
            title,
            [&] {
                QVERIFY_NO_FAULTS(testing_support::movesDuringFaults(
                    submit,
                    [&] {
                        // The fault is set inside the watched action and drops the sign-in
                        // request, so the page reports a connection failure and not a refusal.
                        screen.app.backend.server.faults().drop("/connect/token");
                        submit->tap();
                        // Both conditions count: the error has to be on show and the attempt over,
                        // as labels also change when the busy state ends.
                        QVERIFY(spinUntil([&] { return error->isVisible() && !screen.model()->isBusy(); }));
                    },
                    QStringLiteral("a connection error")));
            },
            QStringLiteral("a connection error")));
        QCoreApplication::processEvents();
        // Room for two lines, less a pixel for rounding: with a line height of 20, at least 39.
        QVERIFY2(error->height() >= 2 * error->style().lineHeight() - 1, qPrintable(error->text()));
        // The height alone could be reserved space. This asks what the text itself needs at its
        // width, and so proves that it really wraps.
        QVERIFY2(error->heightForWidth(error->width()) > error->style().lineHeight() + 1,
                 qPrintable(QStringLiteral("one line: ") + error->text()));
        QVERIFY_GEOMETRY(&screen.app.window);
        QVERIFY(!testing_support::saveScreen(&screen.app.window,
                                             QStringLiteral("login-connection-error-%1").arg(width)).isEmpty());
    }

    void aWaitForAppleCanBeCancelled_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("compact") << 700;
        QTest::newRow("desktop") << 1000;
    }

    void aWaitForAppleCanBeCancelled()
    {
        QFETCH(int, width);
        // Swaps in the session that opens the browser through the launcher, before the page is
        // built. It then waits for a return that never comes in this test, which keeps the waiting
        // line on show.
        Screen screen(width, true, [](AppServices &app) {
            core::locator().replace<platform::WebAuthSession>(
                new platform::BrowserWebAuthSession(*app.launcher, app.backend.time));
        });
        QVERIFY(!screen.find<QWidget>("login-apple-waiting")->isVisible());
        screen.find<SignInButton>("login-apple")->tap();
        QVERIFY(spinUntil([&] { return screen.find<QWidget>("login-apple-waiting")->isVisible(); }));
        QCOMPARE(screen.app.launcher->opened.size(), 1);
        // Exactly one page was opened, and it is the authorisation page; the test never leaves the
        // fake launcher.
        QVERIFY(screen.app.launcher->opened.first().toString().contains(QStringLiteral("apple/authorize")));
        QVERIFY(screen.find<TextLink>("login-apple-cancel")->tap());
        // Cancelling ends the attempt itself, not just the line on the page, so the view model
        // must stop being busy.
        QVERIFY(spinUntil([&] { return !screen.model()->isBusy(); }));
        QCoreApplication::processEvents();
        QVERIFY(!screen.find<QWidget>("login-apple-waiting")->isVisible());
        // Giving up is the user's own choice and so leaves no error behind.
        QVERIFY(!screen.model()->errorMessage());
    }

    void whileBusyTheEmailButtonStillReveals()
    {
        Screen screen(700);
        // Set directly, with no request behind it, so the busy state stays for the whole test.
        screen.model()->setBusy(true);
        QCoreApplication::processEvents();
        // This button only opens the form and starts no sign-in, so it keeps its action while the
        // submit button below has none.
        QVERIFY(screen.find<SignInButton>("login-email")->hasAction());
        QVERIFY(screen.find<SignInButton>("login-email")->tap());
        QCoreApplication::processEvents();
        QVERIFY(screen.model()->showEmailLogin());
        QVERIFY(!screen.find<SignInButton>("login-submit")->hasAction());
    }
};

// Builds a main() with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLoginView)
#include "test_login_view.moc"
