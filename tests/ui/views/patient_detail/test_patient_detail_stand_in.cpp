/*
 * Opens the patient page inside a signed-in app window and checks its layout, its two ways onward
 * and its failure text. StandIn builds the services, supplies the page for its route and keeps a
 * pointer to it. The tests then poll that page by object name, because the patient arrives after
 * the page is shown. The buttons belong to a loaded patient, so finding one doubles as the sign
 * that loading has ended.
 */
#include "ui/views/patient_detail/patient_detail_stand_in.h"

#include "services/patients/pacientes_api_service.h"
#include "support/app_services.h"
#include "support/geometry_check.h"
#include "support/run_sync.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"

#include <QTest>

using testing_support::AppServices;
using testing_support::spinUntil;

namespace {

// Martín Pereira, the demo practice's first patient, with a general note.
const QString kMartin = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1001");

struct StandIn {
    explicit StandIn(const QString &id, QSize size = QSize(1000, 760))
    {
        app.signIn(devdemo::therapistEmail);
        core::locator().replace<PacientesApiService>(new PacientesApiService(core::locator().get<ApiService>()));
        app.window.resize(size);
        // Has to be set before the navigation below, which asks it for the page; tests dereference
        // `page` as soon as the constructor returns.
        app.pages = [this, id](const QString &path, const QVariant &) -> QWidget * {
            if (path != QStringLiteral("/patient-detail-view"))
                return nullptr;
            page = new PatientDetailStandIn(id);
            return page;
        };
        app.navigation->clearStackAndShow(QStringLiteral("/patient-detail-view"));
        app.window.show();
        (void)QTest::qWaitForWindowExposed(&app.window);
    }

    QString title() const { return page->findChild<TextLine *>(QStringLiteral("patient-detail-title"))->text(); }
    // Null until the page has created a button of that name, so a test can wait for it or check
    // that it is absent.
    AppButton *button(const char *name) const { return page->findChild<AppButton *>(QString::fromLatin1(name)); }
    QString currentPage() const
    {
        QWidget *current = app.navigator->currentWidget();
        return current ? current->objectName() : QString();
    }

    AppServices app;
    PatientDetailStandIn *page = nullptr;
};

} // namespace

class TestPatientDetailStandIn : public QObject
{
    Q_OBJECT

private slots:
    void everySize_data() { testing_support::addScreenRows(); }
    void everySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        StandIn s(kMartin, size);
        QVERIFY(spinUntil([&] { return s.button("patient-detail-preguntar") != nullptr; }));
        QCoreApplication::processEvents();
        QVERIFY_GEOMETRY(&s.app.window);
        QVERIFY(!testing_support::saveScreen(&s.app.window,
                                             testing_support::screenName(QStringLiteral("patient-detail-stand-in"), size, dark))
                     .isEmpty());
    }

    void itNamesThePatientAndLeadsToTheNoteAndTheAssistant()
    {
        StandIn s(kMartin);
        QVERIFY(spinUntil([&] { return s.title() == QStringLiteral("Martín Pereira"); }));
        QCOMPARE(s.button("patient-detail-preguntar")->params().label, QStringLiteral("Preguntar a Halvora sobre Martín"));
        s.button("patient-detail-nota-general")->params().onPressed();
        QVERIFY(spinUntil([&] { return s.currentPage() == QStringLiteral("page:/nota-general-view"); }));
        QVERIFY(s.app.navigation->back());
        // Compares pointers, so going back has to reveal the same page object and not a rebuilt
        // one.
        QVERIFY(spinUntil([&] { return s.app.navigator->currentWidget() == s.page; }));
        s.button("patient-detail-preguntar")->params().onPressed();
        QVERIFY(spinUntil([&] { return s.currentPage() == QStringLiteral("page:/ask-ai-view"); }));
    }

    void anUnknownPatientShowsTheServersMessageAndNoWayIn()
    {
        StandIn s(QStringLiteral("00000000-0000-0000-0000-000000000000"));
        // Taken by position: value(1) is the second text line, and would be null if the page had
        // fewer. The pointer is held across the wait, so the page has to change this line's text
        // in place.
        const auto *status = s.page->findChildren<TextLine *>().value(1);
        QVERIFY(spinUntil([&] { return status->text() != QStringLiteral("Cargando paciente…"); }));
        QVERIFY(!status->text().isEmpty());
        QVERIFY(!s.button("patient-detail-nota-general"));
        QVERIFY(!s.button("patient-detail-preguntar"));
    }
};

QTEST_MAIN(TestPatientDetailStandIn)
#include "test_patient_detail_stand_in.moc"
