// The privacy lock as the therapist meets it on a computer without Windows
// Hello: a real window around the program's pages, the session's password
// checked by the stand-in over loopback, and only the keyboard after the lock.
#include "ui/widgets/session/privacy_lock_host.h"

#include "core/app_lifecycle.h"
#include "core/navigation_service.h"
#include "fakes/fake_device_authenticator.h"
#include "services/session/auth_privacy_session.h"
#include "services/session/privacy_lock_service.h"
#include "support/auth_backend.h"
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
        QTest::newRow("desktop cover") << QSize(1280, 800);
        QTest::newRow("compact cover") << QSize(420, 860);
    }

    // Three idle minutes lock the window; the therapist types straight away,
    // without a click: a wrong password is refused with "Contraseña
    // incorrecta." and the field takes the next attempt; the right one lifts
    // the cover and the note has the keys again.
    void aWrongPasswordThenTheRightOneByKeyboard()
    {
        QFETCH(QSize, size);
        LockedWindow w(size);
        PersonWalk walk(&w.window);
        QVERIFY2(walk.click(QStringLiteral("page-note")), qPrintable(walk.why()));
        QVERIFY(walk.type(QStringLiteral("Paciente llego tarde")));

        w.backend.time.advance(PrivacyLockService::idleTimeoutMs);
        QVERIFY2(walk.waitFor(QStringLiteral("privacy-password")), qPrintable(walk.describe()));
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("privacy-password"); },
                              QStringLiteral("the password field's focus")),
                 qPrintable(walk.describe()));

        QVERIFY(walk.type(QStringLiteral("otra-clave")));
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(walk.waitFor([&] { return walk.shows(QStringLiteral("Contraseña incorrecta.")); },
                              QStringLiteral("the refusal")),
                 qPrintable(walk.describe()));
        QVERIFY(w.service->isLocked());
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("privacy-password"); },
                              QStringLiteral("the password field's focus after the refusal")),
                 qPrintable(walk.describe()));

        QVERIFY(walk.type(QString::fromLatin1(devdemo::password)));
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(walk.waitFor([&] { return !w.service->isLocked(); }, QStringLiteral("the unlock")), qPrintable(walk.describe()));
        QVERIFY2(walk.waitGone(QStringLiteral("privacy-password")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("page-note"); },
                              QStringLiteral("the note's focus")),
                 qPrintable(walk.describe()));
        QVERIFY(!walk.shows(QString::fromLatin1(devdemo::password)));
    }
};

QTEST_MAIN(TestPrivacyLockWalk)
#include "test_privacy_lock_walk.moc"
