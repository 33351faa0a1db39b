// The privacy lock as the therapist meets it on a computer without Windows
// Hello: a real window around the program's pages, the session's password
// checked by the stand-in over loopback, and only the keyboard after the lock.
#include "ui/widgets/session/privacy_lock_host.h"

#include "core/app_lifecycle.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "fakes/fake_device_authenticator.h"
#include "services/notes/sesiones_api_service.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "services/session/auth_privacy_session.h"
#include "services/session/privacy_lock_service.h"
#include "services/session/sign_out_flow.h"
#include "support/auth_backend.h"
#include "support/geometry_check.h"
#include "support/person_walk.h"
#include "support/run_sync.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

using testing_support::AuthBackend;
using testing_support::PersonWalk;

namespace {

// The signed-in therapist's window: a page with a note being written, under
// the lock host, on the stand-in's virtual time.
struct LockedWindow {
    explicit LockedWindow(QSize size)
    {
        backend.signIn(devdemo::therapistEmail);
        device->availability = platform::DeviceAuthAvailability::notAvailable;
        service = std::make_unique<PrivacyLockService>(std::make_unique<AuthPrivacySession>(*backend.auth),
                                                       std::make_unique<FakeDeviceAuthenticator>(device), backend.time,
                                                       backend.time);
        testing_support::runSync(service->ready());
        pages = new QStackedWidget;
        navigation.setPageFactory([](const QString &path, const QVariant &) -> QWidget * {
            auto *page = new QWidget;
            page->setObjectName(path);
            auto *field = new QLineEdit(page);
            field->setObjectName(QStringLiteral("page-note"));
            (new QVBoxLayout(page))->addWidget(field);
            return page;
        });
        navigation.attach(pages);
        navigation.clearStackAndShow(QStringLiteral("/today-view"));
        auto *host = new PrivacyLockHost(pages, *service, &lifecycle, &navigation, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(host);
        window.resize(size);
    }

    AuthBackend backend;
    std::shared_ptr<FakeDeviceAuthenticator::Script> device = std::make_shared<FakeDeviceAuthenticator::Script>();
    std::unique_ptr<PrivacyLockService> service;
    core::AppLifecycle lifecycle;
    core::NavigationService navigation;
    QStackedWidget *pages = nullptr;
    QWidget window;
};

} // namespace

class TestPrivacyLockWalk : public QObject
{
    Q_OBJECT

private slots:
    void aWrongPasswordThenTheRightOneByKeyboard_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("byButton");
        QTest::newRow("desktop cover, Enter") << QSize(1280, 800) << false;
        QTest::newRow("compact cover, Enter") << QSize(420, 860) << false;
        QTest::newRow("desktop cover, Desbloquear") << QSize(1280, 800) << true;
        QTest::newRow("compact cover, Desbloquear") << QSize(420, 860) << true;
    }

    // Three idle minutes lock the window; the therapist types straight away,
    // without a click: a wrong password is refused with "Contraseña
    // incorrecta." and the field takes the next attempt; the right one lifts
    // the cover and the note has the keys again.
    void aWrongPasswordThenTheRightOneByKeyboard()
    {
        QFETCH(QSize, size);
        QFETCH(bool, byButton);
        LockedWindow w(size);
        PersonWalk walk(&w.window);
        QVERIFY2(walk.click(QStringLiteral("page-note")), qPrintable(walk.why()));
        QVERIFY(walk.type(QStringLiteral("Paciente llego tarde")));

        w.backend.time.advance(PrivacyLockService::idleTimeoutMs);
        QVERIFY2(walk.waitFor(QStringLiteral("privacy-password")), qPrintable(walk.describe()));
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("privacy-password"); },
                              QStringLiteral("the password field's focus")),
                 qPrintable(walk.describe()));

        const auto submit = [&] {
            return byButton ? walk.click(QStringLiteral("privacy-unlock")) : walk.key(Qt::Key_Return);
        };
        QVERIFY(walk.type(QStringLiteral("otra-clave")));
        QVERIFY2(submit(), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return walk.shows(QStringLiteral("Contraseña incorrecta.")); },
                              QStringLiteral("the refusal")),
                 qPrintable(walk.describe()));
        QVERIFY(w.service->isLocked());
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("privacy-password"); },
                              QStringLiteral("the password field's focus after the refusal")),
                 qPrintable(walk.describe()));
        // The refused one is selected: the next one replaces it.
        QCOMPARE(walk.find<QLineEdit>(QStringLiteral("privacy-password"))->selectedText(), QStringLiteral("otra-clave"));

        QVERIFY(walk.type(QString::fromLatin1(devdemo::password)));
        QCOMPARE(walk.find<QLineEdit>(QStringLiteral("privacy-password"))->text(), QString::fromLatin1(devdemo::password));
        QVERIFY2(submit(), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return !w.service->isLocked(); }, QStringLiteral("the unlock")), qPrintable(walk.describe()));
        QVERIFY2(walk.waitGone(QStringLiteral("privacy-password")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("page-note"); },
                              QStringLiteral("the note's focus")),
                 qPrintable(walk.describe()));
        QVERIFY(!walk.shows(QString::fromLatin1(devdemo::password)));
    }

    // A recording not yet on the server, then the lock: "Cerrar sesión" on the
    // cover asks what "Tu cuenta" asks, above the cover (the page stays out of
    // sight). "Cancelar" keeps the session and the cover; the next time, by
    // keyboard, the therapist signs out and the recording stays for the account.
    void signingOutFromTheLockWithARecordingPendingAsksFirst_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        for (const QSize size : {QSize(1280, 800), QSize(420, 860)})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(testing_support::screenName(QStringLiteral("lock"), size, dark))) << size << dark;
    }
    void signingOutFromTheLockWithARecordingPendingAsksFirst()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        LockedWindow w(size);
        core::ServiceLocator &locator = core::locator();
        auto *sesiones = new SesionesApiService(*w.backend.api);
        locator.replace<SesionesApiService>(sesiones);
        TramoUploadQueueService::Collaborators c;
        c.api = sesiones;
        c.scheduler = &w.backend.time;
        c.clock = &w.backend.time;
        auto *queue = new TramoUploadQueueService(std::move(c));
        locator.replace<TramoUploadQueueService>(queue);
        queue->followSessionsOf(*w.backend.auth);
        const QString owner = *w.backend.auth->userId();
        // The server does not take the audio for now: it waits, retrying.
        const QString id = QStringLiteral("5e551017-de00-4000-8000-0000000a0002");
        const QByteArray tramoPath = QStringLiteral("/api/app/sesiones/%1/tramo/0").arg(id).toUtf8();
        w.backend.server.faults().status(tramoPath, 500, 100);
        queue->bind(id, std::nullopt, QStringLiteral("Agustina Ferreira"));
        TramoUpload tramo;
        tramo.indice = 0;
        tramo.audio = QByteArray(3200, '\0');
        tramo.audioFinMs = 100;
        queue->enqueue(tramo);
        QVERIFY(testing_support::spinUntil([&] { return !w.backend.server.requestsTo(tramoPath).isEmpty(); }));
        QCOMPARE(queue->pendingSessions().size(), 1);

        testing_support::showScreen(&w.window, size);
        PersonWalk walk(&w.window);
        w.backend.time.advance(PrivacyLockService::idleTimeoutMs);
        QVERIFY2(walk.waitFor(QStringLiteral("privacy-sign-out")), qPrintable(walk.describe()));

        QVERIFY2(walk.click(QStringLiteral("privacy-sign-out")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-main")), qPrintable(walk.describe()));
        QVERIFY(walk.shows(SignOutFlow::questionTitle()));
        // Its minute was never written to a folder: the question says it is
        // only in memory.
        QVERIFY(walk.shows(SignOutFlow::questionText(1, false, 1)));
        QVERIFY(w.service->isLocked());
        QVERIFY(!w.pages->isVisible());
        QVERIFY_GEOMETRY(&w.window);
        QVERIFY(!testing_support::saveScreen(&w.window, testing_support::screenName(QStringLiteral("lock-sign-out-question"),
                                                                                  size, dark))
                     .isEmpty());

        QVERIFY2(walk.click(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        QVERIFY(w.backend.auth->userId().has_value());
        QVERIFY(w.service->isLocked());
        QVERIFY2(walk.waitFor([&] { return !walk.shows(QStringLiteral("Cerrando sesión…")); },
                              QStringLiteral("the cover's link back")),
                 qPrintable(walk.describe()));

        // By keyboard: the link, then the question's own button.
        QVERIFY(walk.find(QStringLiteral("privacy-sign-out")));
        walk.find(QStringLiteral("privacy-sign-out"))->setFocus(Qt::TabFocusReason);
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-main")), qPrintable(walk.describe()));
        walk.find(QStringLiteral("dialog-main"))->setFocus(Qt::TabFocusReason);
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(walk.waitFor([&] { return !w.backend.auth->userId().has_value(); }, QStringLiteral("the sign-out")),
                 qPrintable(walk.describe()));
        QVERIFY2(walk.waitFor([&] { return !w.service->isLocked(); }, QStringLiteral("the cover gone")),
                 qPrintable(walk.describe()));
        QCOMPARE(w.navigation.currentRoute(), QStringLiteral("/login-view"));
        QCOMPARE(queue->keptCountFor(owner), 1);
        locator.reset();
    }
};

QTEST_MAIN(TestPrivacyLockWalk)
#include "test_privacy_lock_walk.moc"
