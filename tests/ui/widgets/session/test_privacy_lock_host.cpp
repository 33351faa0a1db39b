/*
 * Runs the lock service and its host widget against fakes for the session, the device prompt and
 * the clock, and checks what shows while the window is locked. A test builds a Fixture, scripts
 * the fakes through their shared states, moves the virtual clock past the idle time and finds the
 * cover's widgets by object name. The host hides the page behind a cover, and proof given there
 * goes to the service, which decides whether the lock lifts. Outcomes can arrive through the event
 * loop, so tests wait for the service to settle before comparing.
 */
#include "ui/widgets/session/privacy_lock_host.h"

#include "core/app_lifecycle.h"
#include "core/navigation_service.h"
#include "fakes/fake_device_authenticator.h"
#include "fakes/fake_privacy_session.h"
#include "fakes/fake_scheduler.h"
#include "services/session/privacy_lock_service.h"
#include "support/geometry_check.h"
#include "support/run_sync.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/input_frame.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/session/desktop_privacy_cover.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

using platform::DeviceAuthAvailability;
using platform::DeviceAuthOutcome;
using testing_support::spinUntil;

namespace {

// Taken from the service, so lock() follows a changed timeout. The tests that advance the clock by
// hand use literals built around 180'000 ms and would have to be changed with it.
constexpr qint64 kIdleMs = PrivacyLockService::idleTimeoutMs;

// A window holding the host around a page with a text field, on virtual time.
struct Fixture {
    // The width picks the cover the first lock shows: 1000 gives the desktop one, 600 the compact
    // one. The session and device states are filled before the service is built, so its startup
    // already meets a signed-in account and the chosen availability.
    explicit Fixture(int width = 1000, DeviceAuthAvailability availability = DeviceAuthAvailability::available)
    {
        device->availability = availability;
        session->ensureResult = true;
        session->authenticated = true;
        session->email = QStringLiteral("lucia@consultorio.uy");
        // The service owns the fakes, but their state is shared with the fixture, so a test can
        // still change answers and read calls later. One scheduler fills both of the last
        // parameters, so whatever the service does through either follows the same virtual time.
        service = std::make_unique<PrivacyLockService>(std::make_unique<FakePrivacySession>(session),
                                                       std::make_unique<FakeDeviceAuthenticator>(device), time, time);
        testing_support::runSync(service->ready());

        navigator = new QStackedWidget;
        // Each route gets a new page named after its path, but the text field keeps one object
        // name, so pageField() works whichever route is showing.
        navigation.setPageFactory([](const QString &path, const QVariant &) -> QWidget * {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("page:") + path);
            auto *layout = new QVBoxLayout(page);
            auto *field = new QLineEdit(page);
            field->setObjectName(QStringLiteral("page-field"));
            layout->addWidget(field);
            return page;
        });
        navigation.attach(navigator);
        navigation.clearStackAndShow(QStringLiteral("/today-view"));

        // The host takes the navigator in, and the layout below makes the host a child of the
        // window. From then on the window's destruction deletes the whole tree.
        host = new PrivacyLockHost(navigator, *service, &lifecycle, &navigation, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(host);
        window.resize(width, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Locks by idling; a queued prompt outcome may already have lifted it.
    void lock()
    {
        // Comparing generations proves that a lock took place even if it is over by now;
        // isLocked() could already be false again when a verified outcome was queued.
        const int generation = service->lockGeneration();
        time.advance(kIdleMs);
        QCOMPARE(service->lockGeneration(), generation + 1);
        // Lets posted events run, so callers find the cover as it stands after the lock.
        QCoreApplication::processEvents();
    }

    // Null until the first lock and again once a lock has lifted, so a test must ask again instead
    // of keeping the pointer across an unlock or a resize.
    QWidget *cover() const { return host->cover(); }
    // Searches below the host, which also finds the field while the page is hidden under a cover.
    QLineEdit *pageField() const { return host->findChild<QLineEdit *>(QStringLiteral("page-field")); }
    template<typename T>
    T *inCover(const char *name) const
    {
        // Null means either no cover or no such child of type T. Tests that use the result
        // directly rely on a cover being up.
        return cover() ? cover()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }

    // Idle time passes only through advance(), so no test locks by being slow.
    FakeScheduler time;
    // Holds both the answers the session fake gives, such as acceptedPassword and offline, and its
    // records, such as passwordsTried and logoutCalls.
    std::shared_ptr<FakePrivacySession::State> session = std::make_shared<FakePrivacySession::State>();
    // A prompt takes the next entry of outcomes. With none left it stays open until answer() is
    // called, which tests use to look at the cover in the middle of a prompt.
    std::shared_ptr<FakeDeviceAuthenticator::Script> device = std::make_shared<FakeDeviceAuthenticator::Script>();
    std::unique_ptr<PrivacyLockService> service;
    core::AppLifecycle lifecycle;
    core::NavigationService navigation;
    QStackedWidget *navigator = nullptr;
    // Declared after the service, lifecycle and navigation because members are destroyed in
    // reverse order: the window deletes the host first, while the objects the host was given still
    // exist.
    QWidget window;
    PrivacyLockHost *host = nullptr;
};

// Delivers a move straight to the target, without the real pointer. Qt reports no causing button
// for a move, so the held buttons go in the separate argument, and that is what tells a drag from
// a hover.
void sendMouseMove(QWidget *target, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
}

} // namespace

class TestPrivacyLockHost : public QObject
{
    Q_OBJECT

private slots:
    // Both covers, with Windows Hello and with the password (after a bare
    // press, so its error shows), at every size and in both themes: nothing
    // clipped or overlapping; screenshots.
    void everySize_data() { testing_support::addScreenRows(testing_support::compactScreenSizes()); }
    void everySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        for (const bool authenticator : {true, false}) {
            // A new fixture for each pass, since the availability has to be set before the service
            // is built.
            Fixture f(size.width(), authenticator ? DeviceAuthAvailability::available
                                                  : DeviceAuthAvailability::notAvailable);
            // A cancelled outcome ends the prompt that the lock opens by itself and leaves the
            // cover up. Without it the prompt would stay open and isUnlocking() would not turn
            // false.
            f.device->outcomes = {DeviceAuthOutcome::cancelled};
            f.lock();
            QVERIFY(spinUntil([&] { return !f.service->isUnlocking(); }));
            if (!authenticator) {
                QVERIFY(f.inCover<TapSurface>("privacy-unlock")->tap());
                QVERIFY(spinUntil([&] { return !f.service->proofError().isEmpty(); }));
            }
            testing_support::showScreen(&f.window, size);
            QVERIFY_GEOMETRY(&f.window);
            // On the compact cover the password field is as wide as the button under it.
            if (!authenticator && size.width() < 840)
                QCOMPARE(f.inCover<AppTextArea>("privacy-password-box")->width(),
                         f.inCover<QWidget>("privacy-unlock")->width());
            // The kind of cover is part of the name, so the two passes at one size and theme do
            // not write the same screenshot.
            const QString name = authenticator ? QStringLiteral("lock-cover-hello") : QStringLiteral("lock-cover-password");
            QVERIFY(!testing_support::saveScreen(&f.window, testing_support::screenName(name, size, dark)).isEmpty());
        }
    }

    void theDesktopCoverSwapsToTheCompactOneWhenTheWindowNarrows()
    {
        Fixture f(1000);
        // There is no cover before the first lock.
        QVERIFY(!f.cover());
        f.device->outcomes = {DeviceAuthOutcome::cancelled};
        f.lock();
        // The type tells the two covers apart; the object name, which lookups and styling can rely
        // on, is compared on its own.
        QVERIFY(qobject_cast<DesktopPrivacyCover *>(f.cover()));
        QCOMPARE(f.cover()->objectName(), QStringLiteral("privacy-cover"));
        QCOMPARE(f.inCover<TextLine>("privacy-title")->text(), QStringLiteral("Halvora está bloqueada"));
        QCOMPARE(f.inCover<TextLine>("privacy-explain")->text(),
                 QStringLiteral("Protegiendo tu privacidad y la de tus pacientes. Se bloquea tras 3 minutos sin uso."));
        QVERIFY(!f.navigator->isVisible());

        f.window.resize(700, 760);
        // The first half of the condition matters: qobject_cast of a null cover is null too, so
        // without it a missing cover would pass as a compact one.
        QTRY_VERIFY(f.cover() && !qobject_cast<DesktopPrivacyCover *>(f.cover()));
        // Swapping covers must not lift the lock or let the page show between them.
        QVERIFY(f.service->isLocked());
        QCOMPARE(f.inCover<TextLine>("privacy-title")->text(),
                 QStringLiteral("Protegiendo tu privacidad y la de tus pacientes"));
        QCOMPARE(f.inCover<TextLine>("privacy-status")->text(), QStringLiteral("Desbloquea para continuar."));
        QVERIFY(!f.navigator->isVisible());
    }

    void eachLockPromptsOnceByItself()
    {
        Fixture f;
        // One outcome for the prompt the lock opens. The prompt from the button finds the list
        // empty and stays open until it is answered below.
        f.device->outcomes = {DeviceAuthOutcome::cancelled};
        f.lock();
        QVERIFY(spinUntil([&] { return f.device->prompts.size() == 1 && !f.service->isUnlocking(); }));
        QCoreApplication::processEvents();
        // Counted again after another round of events, so that a second automatic prompt following
        // the cancelled one would be noticed.
        QCOMPARE(f.device->prompts.size(), 1);
        // The cover stays with an enabled button.
        auto *button = f.inCover<AppButton>("privacy-unlock");
        QVERIFY(button);
        QCOMPARE(button->params().label, QStringLiteral("Desbloquear con Windows Hello"));
        QVERIFY(button->hasAction());

        // The button prompts again; the prompt stays open and the button is inert meanwhile.
        QVERIFY(button->tap());
        QVERIFY(spinUntil([&] { return f.device->prompts.size() == 2; }));
        QCoreApplication::processEvents();
        // With no action the tap below returns false, so repeated presses cannot stack up prompts.
        QVERIFY(!button->hasAction());
        QVERIFY(!button->tap());
        QVERIFY(FakeDeviceAuthenticator::answer(*f.device, DeviceAuthOutcome::verified));
        QVERIFY(spinUntil([&] { return !f.service->isLocked(); }));
        QVERIFY(!f.cover());
        QVERIFY(f.navigator->isVisible());

        // A new lock prompts again by itself.
        f.device->outcomes = {DeviceAuthOutcome::verified};
        // The verified outcome is already queued, so this lock may be lifted before lock()
        // returns.
        f.lock();
        QVERIFY(spinUntil([&] { return !f.service->isLocked(); }));
        // One prompt from the first lock, one from the button and one from the second lock.
        QCOMPARE(f.device->prompts.size(), 3);
    }

    void withoutWindowsHelloThePasswordLiftsTheCover()
    {
        Fixture f(1000, DeviceAuthAvailability::notAvailable);
        f.session->acceptedPassword = QStringLiteral("clave segura");
        f.lock();
        // Waits for two things: the service has learned that the device offers no lock, and no
        // attempt is running. Before that the cover may not yet ask for a password.
        QVERIFY(spinUntil([&] { return !f.service->deviceLockAvailable() && !f.service->isUnlocking(); }));
        QCoreApplication::processEvents();
        QVERIFY(f.inCover<TextLine>("privacy-no-device-lock")->isVisible());
        QCOMPARE(f.inCover<TextLine>("privacy-no-device-lock")->text(),
                 QStringLiteral("Esta compu no tiene un bloqueo de pantalla configurado."));
        auto *button = f.inCover<AppButton>("privacy-unlock");
        QCOMPARE(button->params().label, QStringLiteral("Desbloquear"));
        QVERIFY(button->params().icon.isNull());

        // A bare press proves nothing.
        QVERIFY(button->tap());
        QCoreApplication::processEvents();
        QVERIFY(f.service->isLocked());
        QCOMPARE(f.inCover<TextLine>("privacy-proof-error")->text(), QStringLiteral("Ingresá tu contraseña."));

        auto *password = f.inCover<QLineEdit>("privacy-password");
        QVERIFY(password && password->isVisible());
        // The kit's text field, with the look of every other field.
        auto *box = f.inCover<AppTextArea>("privacy-password-box");
        QVERIFY(box && box->editor() == password);
        // A plain field with the same kind of parameters gives the expected look, so the test
        // follows a change of the kit's style. It is never laid out, so its minimum height is
        // compared instead of its actual one.
        const AppTextArea reference(AppTextArea::Params{.hint = QStringLiteral("Contraseña"), .maxLines = 1});
        QCOMPARE(box->frame()->height(), reference.frame()->minimumHeight());
        QCOMPARE(password->font(), reference.editor()->font());
        password->setText(QStringLiteral("otra"));
        QVERIFY(button->tap());
        QVERIFY(spinUntil([&] { return !f.service->proofError().isEmpty() && !f.service->isUnlocking(); }));
        QCoreApplication::processEvents();
        QVERIFY(f.service->isLocked());
        QCOMPARE(f.inCover<TextLine>("privacy-proof-error")->text(), QStringLiteral("Contraseña incorrecta."));

        password->setText(QStringLiteral("clave segura"));
        // Return in the field must submit just as the button does.
        QTest::keyClick(password, Qt::Key_Return);
        QVERIFY(spinUntil([&] { return !f.service->isLocked(); }));
        // The bare press is missing from the list: an empty field is refused without asking the
        // session.
        QCOMPARE(f.session->passwordsTried, (QStringList{"otra", "clave segura"}));
        QVERIFY(!f.cover());
    }

    // The covers live from one lock to the next; what was typed into one
    // must never unlock the next with a bare press.
    void noPasswordOutlivesItsLock_data()
    {
        // One row for each cover, since each has a password field of its own to empty.
        QTest::addColumn<int>("width");
        QTest::newRow("desktop cover") << 1000;
        QTest::newRow("compact cover") << 600;
    }

    void noPasswordOutlivesItsLock()
    {
        QFETCH(int, width);
        Fixture f(width, DeviceAuthAvailability::notAvailable);
        f.session->acceptedPassword = QStringLiteral("clave segura");
        // Run after each lock, because the device is checked again before the cover asks for the
        // password.
        auto settle = [&] {
            QVERIFY(spinUntil([&] { return !f.service->deviceLockAvailable() && !f.service->isUnlocking(); }));
            QCoreApplication::processEvents();
        };
        f.lock();
        settle();
        auto *password = f.inCover<QLineEdit>("privacy-password");
        auto *error = f.inCover<TextLine>("privacy-proof-error");
        QVERIFY(password && password->isVisible() && error);
        password->setText(QStringLiteral("clave segura"));
        QVERIFY(f.inCover<TapSurface>("privacy-unlock")->tap());
        QVERIFY(spinUntil([&] { return !f.service->isLocked(); }));
        QCOMPARE(f.session->passwordsTried, QStringList{QStringLiteral("clave segura")});
        // Gone from the field with the lock it lifted.
        QCOMPARE(password->text(), QString());

        // The next lock shows the same cover, empty; a bare press sends nothing.
        f.lock();
        settle();
        // The same widget as before, which is what makes the emptying necessary and lets this test
        // go on using its two pointers.
        QCOMPARE(f.inCover<QLineEdit>("privacy-password"), password);
        QVERIFY(password->isVisible());
        QCOMPARE(password->text(), QString());
        QVERIFY(error->text().isEmpty());
        QVERIFY(f.inCover<TapSurface>("privacy-unlock")->tap());
        QCoreApplication::processEvents();
        QVERIFY(f.service->isLocked());
        // Still the one password from the first lock, so the bare press reached no session call.
        QCOMPARE(f.session->passwordsTried.size(), 1);
        QCOMPARE(error->text(), QStringLiteral("Ingresá tu contraseña."));

        // Typed, never sent, and the session ends elsewhere: the lock lifts
        // with the field and its error emptied.
        password->setText(QStringLiteral("a medio escribir"));
        // Ends the session behind the cover's back, without the cover's own sign-out link. The
        // service has to notice and lift the lock, as there is no account left to protect.
        f.session->signOut();
        QVERIFY(spinUntil([&] { return !f.service->isLocked(); }));
        QCoreApplication::processEvents();
        QCOMPARE(password->text(), QString());
        QCOMPARE(error->text(), QString());
        // The half-typed text was dropped, not submitted, on the way out.
        QCOMPARE(f.session->passwordsTried.size(), 1);
    }

    // Without the service the right password cannot be checked: the person is
    // told why, and the password waits in the field for the next try.
    void aPasswordRefusedForTheConnectionIsKeptForTheNextTry_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("desktop cover") << 1000;
        QTest::newRow("compact cover") << 600;
    }

    void aPasswordRefusedForTheConnectionIsKeptForTheNextTry()
    {
        QFETCH(int, width);
        Fixture f(width, DeviceAuthAvailability::notAvailable);
        f.session->acceptedPassword = QStringLiteral("clave segura");
        f.session->offline = true;
        // A widget has keyboard focus only in an active window, so the focus checks below need
        // this first.
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.lock();
        QVERIFY(spinUntil([&] { return !f.service->deviceLockAvailable() && !f.service->isUnlocking(); }));
        QCoreApplication::processEvents();
        auto *password = f.inCover<QLineEdit>("privacy-password");
        QTRY_VERIFY(password->hasFocus());
        QTest::keyClicks(password, QStringLiteral("clave segura"));
        QTest::keyClick(password, Qt::Key_Return);
        QVERIFY(spinUntil([&] { return !f.service->proofError().isEmpty() && !f.service->isUnlocking(); }));
        QCoreApplication::processEvents();
        QVERIFY(f.service->isLocked());
        QCOMPARE(f.inCover<TextLine>("privacy-proof-error")->text(),
                 QStringLiteral("Para desbloquear con la contraseña hace falta conexión. Revisá tu conexión e "
                                "intentá de nuevo."));
        // Emptying the field is tied to the end of the lock, not to the attempt: this password was
        // never judged wrong.
        QCOMPARE(password->text(), QStringLiteral("clave segura"));
        QTRY_VERIFY(password->hasFocus());

        // The connection is back: Enter alone unlocks.
        f.session->offline = false;
        // Sent to whatever has the focus, not to the field by name, so it also proves that the
        // person need not click first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(spinUntil([&] { return !f.service->isLocked(); }));
        // The same text twice: the fake records the offline attempt as well as the one that
        // succeeds.
        QCOMPARE(f.session->passwordsTried, (QStringList{"clave segura", "clave segura"}));
        QCOMPARE(password->text(), QString());
    }

    // A refused password's two-line reason takes the room kept for it: the
    // card keeps its height, "Desbloquear" stays under the pointer and the
    // cover does not start to scroll.
    void aTwoLineReasonMovesNothingOnTheCover_data()
    {
        // Rows on both sides of the 840 px limit the checks below use; 790 is a compact cover
        // close to it.
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop 1280x800") << QSize(1280, 800);
        QTest::newRow("desktop 1000x760") << QSize(1000, 760);
        // The compact cover centres its column: the reason's room is kept there too.
        QTest::newRow("compact 420x860") << QSize(420, 860);
        QTest::newRow("compact 790x800") << QSize(790, 800);
    }

    void aTwoLineReasonMovesNothingOnTheCover()
    {
        QFETCH(QSize, size);
        Fixture f(size.width(), DeviceAuthAvailability::notAvailable);
        // The fixture opens its window 760 px high, so the row's height is set here, before the
        // lock and before any position is taken.
        f.window.resize(size);
        f.session->acceptedPassword = QStringLiteral("clave segura");
        f.session->offline = true;
        f.lock();
        QVERIFY(spinUntil([&] { return !f.service->deviceLockAvailable() && !f.service->isUnlocking(); }));
        QCoreApplication::processEvents();
        auto *unlock = f.inCover<QWidget>("privacy-unlock");
        auto *error = f.inCover<TextLine>("privacy-proof-error");
        // Null on the compact cover, so it is left out of the check below and scrolls() then
        // reports false.
        QScrollArea *scroll = f.cover()->findChild<QScrollArea *>();
        QVERIFY(unlock && error);
        // The compact cover is a page of its own, without a scroll area.
        const auto scrolls = [&] { return scroll && scroll->verticalScrollBar()->maximum() > 0; };
        const bool scrolledBefore = scrolls();
        auto *field = f.inCover<QLineEdit>("privacy-password");
        // Measured in window coordinates, so a shift of the card, the column or the scroll area
        // shows up as well as one of the field itself.
        const auto fieldAt = [&] { return field->mapTo(&f.window, QPoint(0, 0)); };
        const QPoint fieldBefore = fieldAt();
        // The button is watched while the lambda brings up the reason, so a move during the
        // attempt counts too, not just a different place at the end.
        QVERIFY_NO_FAULTS(testing_support::movesDuringFaults(
            unlock,
            [&] {
                f.inCover<QLineEdit>("privacy-password")->setText(QStringLiteral("clave segura"));
                QVERIFY(f.inCover<TapSurface>("privacy-unlock")->tap());
                QVERIFY(spinUntil([&] { return !f.service->proofError().isEmpty() && !f.service->isUnlocking(); }));
            },
            QStringLiteral("the reason")));
        QVERIFY(error->isVisible());
        // On the desktop card the reason takes two lines (a wide compact cover has room for one).
        if (size.width() >= 840)
            QVERIFY2(error->heightForWidth(error->width()) > error->style().lineHeight() + 1, qPrintable(error->text()));
        // A cover that already scrolled may go on doing so, as in a window 760 px high; the reason
        // must not change it.
        QCOMPARE(scrolls(), scrolledBefore);
        // The field the next password goes into stays where it was, with the
        // reason and with a one-line one after it.
        QCOMPARE(fieldAt(), fieldBefore);
        // Back online, the next password is really checked and refused with the short text, which
        // tests the shrink from two lines to one.
        f.session->offline = false;
        field->setText(QStringLiteral("otra clave"));
        QVERIFY(f.inCover<TapSurface>("privacy-unlock")->tap());
        // Waits for the exact text because the reason from the first round is still a non-empty
        // error, and a looser wait could end on it.
        QVERIFY(spinUntil([&] {
            return f.service->proofError() == QStringLiteral("Contraseña incorrecta.") && !f.service->isUnlocking();
        }));
        QCoreApplication::processEvents();
        QCOMPARE(fieldAt(), fieldBefore);
        if (size.height() >= 800)
            QVERIFY2(!scrolledBefore, "the cover scrolls at 800 px");
        // Checked again with the short reason showing, which is also the state saved as a
        // screenshot.
        QVERIFY_GEOMETRY(&f.window);
        QVERIFY(!testing_support::saveScreen(&f.window, QStringLiteral("lock-cover-offline-%1x%2")
                                                           .arg(size.width())
                                                           .arg(size.height()))
                     .isEmpty());
    }

    void signingOutFromTheCoverEmptiesThePassword()
    {
        Fixture f(1000, DeviceAuthAvailability::notAvailable);
        // The gate holds the fake's logout open until resolve(), which gives the test time to look
        // at the field during the sign-out.
        f.session->logoutGate = std::make_unique<core::VoidPromise>();
        f.lock();
        QVERIFY(spinUntil([&] { return !f.service->deviceLockAvailable() && !f.service->isUnlocking(); }));
        QCoreApplication::processEvents();
        auto *password = f.inCover<QLineEdit>("privacy-password");
        password->setText(QStringLiteral("a medio escribir"));
        QVERIFY(f.inCover<TextLink>("privacy-sign-out")->tap());
        // Emptied at once, while the sign-out still runs under the cover.
        QVERIFY(f.cover());
        // Compared without running events after the tap, so the emptying cannot depend on the
        // logout finishing.
        QCOMPARE(password->text(), QString());
        f.session->logoutGate->resolve();
        QVERIFY(spinUntil([&] { return !f.host->isSigningOut(); }));
        // Signing out must not try the typed text as a password.
        QVERIFY(f.session->passwordsTried.isEmpty());
    }

    void anAccountWithoutProofCanOnlySignOut()
    {
        Fixture f(600, DeviceAuthAvailability::notEnrolled);
        // Together with a device that has no lock set up, this leaves nothing to unlock with.
        f.session->proofKind = IdentityProofKind::none;
        f.lock();
        QVERIFY(spinUntil([&] { return !f.service->deviceLockAvailable() && !f.service->isUnlocking(); }));
        QCoreApplication::processEvents();
        QCOMPARE(f.inCover<TextLine>("privacy-status")->text(),
                 QStringLiteral("Este dispositivo no tiene un bloqueo de pantalla configurado."));
        // The button exists but is hidden; the lookup must still find it, or this line would read
        // through null.
        QVERIFY(!f.inCover<QWidget>("privacy-unlock")->isVisible());
        auto *signOut = f.inCover<TextLink>("privacy-sign-out");
        QVERIFY(signOut->isVisible());
        QVERIFY(signOut->tap());
        QVERIFY(spinUntil([&] { return !f.service->isLocked(); }));
        // Signing out also leaves the page that was covered, so lifting the lock shows the login
        // route and not the patient's page.
        QCOMPARE(f.navigation.currentRoute(), QStringLiteral("/login-view"));
    }

    void signingOutFromTheDesktopCover()
    {
        Fixture f;
        // Held open so that the state between the tap and the finished logout can be checked.
        f.session->logoutGate = std::make_unique<core::VoidPromise>();
        f.device->outcomes = {DeviceAuthOutcome::cancelled};
        f.lock();
        QVERIFY(spinUntil([&] { return f.device->prompts.size() == 1 && !f.service->isUnlocking(); }));
        QCOMPARE(f.inCover<TextLine>("privacy-email")->text(), QStringLiteral("lucia@consultorio.uy ·"));
        auto *link = f.inCover<TextLink>("privacy-sign-out");
        QCOMPARE(link->text(), QStringLiteral("Cerrar sesión"));
        QVERIFY(link->tap());
        QCOMPARE(link->text(), QStringLiteral("Cerrando sesión…"));
        // Inert while the logout runs, so another press cannot start a second one.
        QVERIFY(!link->hasAction());
        QVERIFY(f.host->isSigningOut());
        // The route changes before the logout resolves, while the cover still hides the switch.
        QCOMPARE(f.navigation.currentRoute(), QStringLiteral("/login-view"));
        QVERIFY(f.cover());
        f.session->logoutGate->resolve();
        QVERIFY(spinUntil([&] { return !f.host->isSigningOut(); }));
        QVERIFY(!f.cover());
        QCOMPARE(f.session->logoutCalls, 1);
    }

    void withoutAKnownEmailOnlyTheLinkShows()
    {
        Fixture f;
        // Cleared before the lock, so the cover comes up without an address; the separator dot
        // belongs to that same text and goes with it.
        f.session->email.reset();
        f.device->outcomes = {DeviceAuthOutcome::cancelled};
        f.lock();
        QVERIFY(!f.inCover<TextLine>("privacy-email")->isVisible());
        QVERIFY(f.inCover<TextLink>("privacy-sign-out")->isVisible());
    }

    void hoverIsNoActivityButDragsAndWheelsAre()
    {
        Fixture f;
        // Events go to the page, not to the host, so the host has to notice activity on widgets
        // below it.
        QWidget *page = f.navigation.currentPage();
        f.time.advance(100'000);
        sendMouseMove(page, Qt::NoButton);
        // 100'000 and 80'000 make exactly the 180'000 ms limit, so the lock shows that the hover
        // in between did not restart the count.
        f.time.advance(80'000);
        QVERIFY(f.service->isLocked());

        Fixture g;
        QWidget *page2 = g.navigation.currentPage();
        g.time.advance(100'000);
        sendMouseMove(page2, Qt::LeftButton);
        // The drag restarted the count at 100'000, so only 80'000 ms have passed since then and
        // the same total does not lock.
        g.time.advance(80'000);
        QVERIFY(!g.service->isLocked());
        g.time.advance(50'000);
        QWheelEvent wheel(QPointF(5, 5), page2->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(page2, &wheel);
        // Without the wheel the count would stand at 130'000 and this step would take it to
        // 309'000. Counted from the wheel it is 179'000, one second short.
        g.time.advance(179'000);
        QVERIFY(!g.service->isLocked());
        g.time.advance(1'000);
        QVERIFY(g.service->isLocked());
    }

    void keysCountAndStillReachTheField()
    {
        Fixture f;
        QLineEdit *field = f.pageField();
        field->setFocus();
        // Ten seconds short of the limit, so the 179'000 ms that follow pass without a lock only
        // if the keys restarted the count.
        f.time.advance(170'000);
        QTest::keyClicks(field, QStringLiteral("nota"));
        // Counting a key as activity must not swallow it.
        QCOMPARE(field->text(), QStringLiteral("nota"));
        f.time.advance(179'000);
        QVERIFY(!f.service->isLocked());
        f.time.advance(1'000);
        QVERIFY(f.service->isLocked());
    }

    // Where the cover asks for the password, the keys go to it without a
    // click, and again after a refused attempt.
    void thePasswordIsTypedWithoutAClick_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("desktop cover") << 1000;
        QTest::newRow("compact cover") << 600;
    }

    void thePasswordIsTypedWithoutAClick()
    {
        QFETCH(int, width);
        Fixture f(width, DeviceAuthAvailability::notAvailable);
        f.session->acceptedPassword = QStringLiteral("clave segura");
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // The page's field holds the focus when the lock comes, so the cover has to take it over;
        // otherwise the password would be typed into the page.
        f.pageField()->setFocus();
        f.lock();
        QVERIFY(spinUntil([&] { return !f.service->deviceLockAvailable() && !f.service->isUnlocking(); }));
        QCoreApplication::processEvents();
        auto *password = f.inCover<QLineEdit>("privacy-password");
        QVERIFY(password);
        QTRY_VERIFY(password->hasFocus());

        // Typed into the widget that has the focus, as a real keyboard would, so a misplaced focus
        // fails the test.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("otra"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(spinUntil([&] { return !f.service->proofError().isEmpty() && !f.service->isUnlocking(); }));
        QCoreApplication::processEvents();
        QCOMPARE(f.inCover<TextLine>("privacy-proof-error")->text(), QStringLiteral("Contraseña incorrecta."));
        QTRY_VERIFY(password->hasFocus());

        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("clave segura"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(spinUntil([&] { return !f.service->isLocked(); }));
        // The second entry does not read "otraclave segura": after a wrong password the new typing
        // replaces the old text, unlike after a lost connection, where it is kept.
        QCOMPARE(f.session->passwordsTried, (QStringList{"otra", "clave segura"}));
        QVERIFY(f.pageField()->isVisible());
    }

    void theFocusComesBackAfterUnlocking()
    {
        Fixture f;
        QLineEdit *field = f.pageField();
        f.window.activateWindow();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        f.lock();
        // No outcome is scripted, so the prompt stays open and the lock holds while the focus is
        // checked.
        QVERIFY(spinUntil([&] { return f.device->prompts.size() == 1; }));
        QVERIFY(f.service->isLocked());
        QVERIFY(!field->isVisible());
        // A hidden field that kept the focus would still receive the keys typed at the cover.
        QVERIFY(!field->hasFocus());
        QVERIFY(FakeDeviceAuthenticator::answer(*f.device, DeviceAuthOutcome::verified));
        QVERIFY(spinUntil([&] { return !f.service->isLocked(); }));
        // Retried because the focus may return a little after the lock has lifted.
        QTRY_VERIFY(field->hasFocus());
    }

    void theLifecycleReachesTheLockThroughTheHost()
    {
        Fixture f;
        f.device->outcomes = {DeviceAuthOutcome::cancelled};
        // While paused the idle time may run out without a lock: 200'000 ms is past the limit, yet
        // the lock comes with the return to Resumed.
        f.lifecycle.setState(core::AppLifecycleState::Paused);
        f.time.advance(200'000);
        QVERIFY(!f.service->isLocked());
        f.lifecycle.setState(core::AppLifecycleState::Resumed);
        // Checked straight after the state change, so the lock must be in place before control
        // returns to the event loop.
        QVERIFY(f.service->isLocked());
        QVERIFY(f.cover());
    }

    void theCoverStaysAboveOverlaysOpenedLater()
    {
        Fixture f;
        f.device->outcomes = {DeviceAuthOutcome::cancelled};
        f.lock();
        // A child of the host like the cover, so raise() really puts it on top until the host
        // answers.
        auto *overlay = new QLabel(QStringLiteral("diálogo"), f.host);
        overlay->setGeometry(f.host->rect());
        overlay->show();
        overlay->raise();
        // Two rounds, since handling the first can post further events, such as those of a cover
        // being raised again.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(f.host->childAt(QPoint(500, 380))->window(), &f.window);
        // The point is the middle of the 1000 by 760 window. childAt returns the topmost child
        // there, which can be the cover or something inside it.
        QWidget *top = f.host->childAt(QPoint(500, 380));
        QVERIFY(top == f.cover() || f.cover()->isAncestorOf(top));
    }

    void theDesktopCoverNeverShowsThePage()
    {
        Fixture f;
        // Two locks follow, each with a prompt of its own to cancel; an open prompt would leave
        // the button inert and the second picture different.
        f.device->outcomes = {DeviceAuthOutcome::cancelled, DeviceAuthOutcome::cancelled};
        f.lock();
        const QImage first = f.cover()->grab().toImage();
        // Another page beneath, with other content.
        f.session->signOut();
        f.navigation.clearStackAndShow(QStringLiteral("/patients-view"));
        f.pageField()->setText(QStringLiteral("Martín Pereira, ansiedad"));
        // Signed in again so that the second lock has a session to guard; the sign-out above
        // lifted the first.
        f.session->signIn();
        f.lock();
        const QImage second = f.cover()->grab().toImage();
        // A cover that painted anything of the page, even blurred, would differ here, since route
        // and field text have both changed.
        QCOMPARE(first, second);
    }
};

QTEST_MAIN(TestPrivacyLockHost)
#include "test_privacy_lock_host.moc"
