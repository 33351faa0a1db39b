#include "ui/views/patient_side/waiting_therapist/waiting_therapist_view.h"
#include "ui/views/patient_side/waiting_therapist/waiting_therapist_view_model.h"

#include "fakes/fake_url_launcher.h"
#include "routing/routes.h"
#include "support/intake_rig.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"
#include "utils/therapist_whatsapp.h"

#include <QTest>
#include <QUrlQuery>

using testing_support::IntakeRig;
using testing_support::runSync;
using testing_support::spinUntil;
using Country = WaitingTherapistViewModel::Country;

class TestWaitingTherapist : public QObject
{
    Q_OBJECT

private slots:
    void switchingCountryEmptiesAllButTheName()
    {
        IntakeRig rig;
        WaitingTherapistViewModel vm;
        vm.setCountry(Country::uy);
        vm.setNameText(QStringLiteral("Ana Gómez"));
        vm.setPhoneText(QStringLiteral("099 123 456"));
        vm.setLicenseText(QStringLiteral("14-17a87"));
        vm.setDocumentText(QStringLiteral("4.567.890-5"));
        QCOMPARE(vm.phoneText(), QStringLiteral("099123456"));
        QCOMPARE(vm.licenseText(), QStringLiteral("141787"));
        QCOMPARE(vm.documentText(), QStringLiteral("45678905"));
        QCOMPARE(vm.documentMaxLength(), 0);

        vm.setCountry(Country::ar);
        QCOMPARE(vm.nameText(), QStringLiteral("Ana Gómez"));
        QVERIFY(vm.phoneText().isEmpty() && vm.licenseText().isEmpty() && vm.documentText().isEmpty());
        QCOMPARE(vm.phonePrefix(), QStringLiteral("+54 "));
        QCOMPARE(vm.licenseLabel(), QStringLiteral("Matrícula profesional (MN / MP) *"));
        QCOMPARE(vm.documentLabel(), QStringLiteral("DNI *"));
        QCOMPARE(vm.documentMaxLength(), 8);
        vm.setLicenseText(QStringLiteral("mn 12.345-/"));
        QCOMPARE(vm.licenseText(), QStringLiteral("MN 12.345"));
        vm.setDocumentText(QStringLiteral("30.123.456.789"));
        QCOMPARE(vm.documentText(), QStringLiteral("30123456"));
    }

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
        QCOMPARE(vm.completedCount(), 3);
        QVERIFY(!vm.canOpenWhatsApp());
        vm.openWhatsApp();
        QVERIFY(launcher->opened.isEmpty());

        vm.setNameText(QStringLiteral("  Ana   Gómez "));
        QCOMPARE(vm.completedCount(), 4);
        QVERIFY(vm.canOpenWhatsApp());
        vm.openWhatsApp();
        QCOMPARE(launcher->opened.size(), 1);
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
        encoded.replace('+', ' ');
        const QString text = QUrl::fromPercentEncoding(encoded);
        QVERIFY(text.startsWith(QStringLiteral("Hola, quiero activar mi cuenta de terapeuta en Halvora.")));
        QVERIFY(text.contains(QStringLiteral("Email: ") + QString::fromLatin1(devdemo::unassignedPatientEmail)));
        QVERIFY(!vm.errorText());

        launcher->answer = false;
        vm.openWhatsApp();
        QCOMPARE(vm.errorText(), std::optional(WaitingTherapistViewModel::whatsAppFailedText()));
        QCOMPARE(vm.nameText(), QStringLiteral("  Ana   Gómez "));
    }

    void actualizarStaysUntilATherapistIsLinked()
    {
        IntakeRig rig;
        rig.signIn(devdemo::unassignedPatientEmail);
        rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::waitingTherapistView));
        rig.window->show();
        QVERIFY(spinUntil([&] { return rig.navigation->currentPage() != nullptr; }));
        auto *view = qobject_cast<WaitingTherapistView *>(rig.navigation->currentPage());
        QVERIFY(view);
        QVERIFY(spinUntil([&] { return !view->viewModel()->anyBusy(); }));
        QCOMPARE(view->findChild<TextLine *>(QStringLiteral("waiting-therapist-shell"))->text(),
                 QStringLiteral("Todavía no tenés terapeuta"));
        auto *checked = view->findChild<TextLine *>(QStringLiteral("waiting-therapist-checked"));
        QVERIFY(checked && !checked->isVisible());
        auto *reload = view->findChild<AppButton *>(QStringLiteral("waiting-therapist-reload"));
        QVERIFY(reload);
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
        QVERIFY(user);
        rig.server.store().setCare(DevPatientCare{user->id, QString::fromLatin1(devdemo::professionalId), false});
        QVERIFY(reload->hasAction());
        QTest::mouseClick(reload, Qt::LeftButton);
        QVERIFY(spinUntil([&] {
            return rig.navigation->currentRoute() == QLatin1String(Routes::clientPendingIntakeView);
        }));
        QCOMPARE(rig.navigation->pageStack().size(), 1);
    }

    void aFailureWhileRoutingShowsItsText()
    {
        IntakeRig rig;
        rig.signIn(devdemo::unassignedPatientEmail);
        // A navigation without its window: leaving the page fails.
        rig.navigation = new core::NavigationService;
        core::locator().replace<core::NavigationService>(rig.navigation);
        const auto user = rig.server.store().userBySignInName(QString::fromLatin1(devdemo::unassignedPatientEmail));
        rig.server.store().setCare(DevPatientCare{user->id, QString::fromLatin1(devdemo::professionalId), false});
        WaitingTherapistViewModel vm;
        runSync(vm.reload());
        QVERIFY(vm.errorText());
        QVERIFY(!vm.errorText()->isEmpty());
        QVERIFY(!vm.anyBusy());
    }
};

QTEST_MAIN(TestWaitingTherapist)
#include "test_waiting_therapist.moc"
