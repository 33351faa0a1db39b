/*
 * Checks the page a patient sees once an intake is sent: its labels, its chat button, its calendar
 * file, its tabs and its top bar. The tests set the booking on the rig's flow, and the view model,
 * which is built with no arguments, turns that flow into texts and actions. What it does is then
 * read back from the rig's fakes: the launcher, the file dialog, the snackbar and the navigation.
 * The rig comes first in each test, because view models and pages work against the services it
 * sets up.
 */
#include "ui/views/patient_side/intake_sent/intake_sent_view.h"
#include "ui/views/patient_side/intake_sent/intake_sent_view_model.h"

#include "routing/routes.h"
#include "support/person_walk.h"
#include "support/portal_rig.h"
#include "text/initials.h"
#include "time/date_labels.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patient_side/client_bottom_nav_model.h"
#include "ui/widgets/patient_side/client_top_nav.h"
#include "ui/widgets/patient_side/patient_desktop_brand_bar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using testing_support::PortalRig;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

// Tuesday 15 December 2026, 15:00 to 15:50 in Montevideo.
models::ReservationDto tuesdayAtThree(const QString &id)
{
    // Montevideo is three hours behind UTC, so 18:00 UTC is 15:00 there and 18:50 is 15:50. The
    // calendar tests expect these same UTC values in the file, so changing a time here means
    // changing the labels and the DTSTART and DTEND lines too.
    models::ReservationDto::Fields f;
    f.id = id;
    f.startDate = QDateTime(QDate(2026, 12, 15), QTime(18, 0), Qt::UTC);
    f.endDate = QDateTime(QDate(2026, 12, 15), QTime(18, 50), Qt::UTC);
    f.status = models::ReservationStatus(1);
    return models::ReservationDto(f);
}

// Gives the flow a professional of whom only the name is set. Tests that leave this call out get
// the fallback word "Terapeuta" in the labels instead.
void setLucia(BookingFlowService &flow)
{
    models::ProfessionalDto::Fields f;
    f.name = QStringLiteral("Lucía Fernández");
    flow.professional = models::ProfessionalDto(f);
}

} // namespace

// QTest runs each private slot as a test of its own. A slot whose name ends in _data is not a
// test: it fills the rows for the slot of the same name.
class TestIntakeSent : public QObject
{
    Q_OBJECT

private slots:
    // Reads the same reservation twice, once on the clinic's clock and once on the device's. One
    // view model serves both halves, so its labels must be worked out when asked and not kept from
    // the time it was built.
    void labelsInTheClinicsClockAndTheDevices()
    {
        PortalRig rig;
        setLucia(*rig.flow);
        rig.flow->currentReservation = tuesdayAtThree(QStringLiteral("r-1"));
        rig.flow->modality = QStringLiteral("Me da igual");
        IntakeSentViewModel vm;
        const QString day = date_labels::longDate(QDate(2026, 12, 15));
        QCOMPARE(vm.dateTimeLabel(), day + QStringLiteral(" · 15:00 a 15:50"));
        QCOMPARE(vm.modalityLabel(), QStringLiteral("Me da igual · se confirma con el terapeuta"));
        // The rig's device starts out on a zone that counts as the clinic's own, so there is no
        // second clock to speak of yet.
        QVERIFY(!vm.deviceZoneDiffers());
        QCOMPARE(vm.nextSteps(),
                 QStringList({QStringLiteral("Lucía confirma este horario o te propone otro."),
                              QStringLiteral("Si otro profesional se ajusta mejor a lo que buscas, Lucía te lo recomendará."),
                              QStringLiteral("El pago se coordina al confirmar el turno.")}));
        // A device three hours behind, switched to its own clock.
        rig.deviceZone.setZone("America/Chicago");
        // The change of zone is enough for the view model to report a difference; the label is
        // compared after the preference for the device's clock is switched on as well.
        QVERIFY(vm.deviceZoneDiffers());
        ClinicTime::preferDeviceLocal().setValue(true);
        // Chicago is six hours behind UTC in December: 18:00 UTC gives 12:00 and 18:50 gives
        // 12:50. The day stays the 15th, so the same long date is expected.
        QCOMPARE(vm.dateTimeLabel(), day + QStringLiteral(" · 12:00 a 12:50"));
    }

    // With an untouched flow the view model still answers each label with a general word, and a
    // missing reservation has no clock to compare, so no zone difference is reported.
    void withoutReservationOrTherapist()
    {
        PortalRig rig;
        IntakeSentViewModel vm;
        QCOMPARE(vm.dateTimeLabel(), QStringLiteral("Turno solicitado"));
        QCOMPARE(vm.therapistName(), QStringLiteral("Terapeuta"));
        QCOMPARE(vm.therapistFirstName(), QStringLiteral("Terapeuta"));
        QVERIFY(!vm.deviceZoneDiffers());
    }

    // The id decides the route and the window size decides the layout. Without an id no thread can
    // be named, so compact and desktop both land on the inbox; with "r-1" the desktop button opens
    // the thread itself.
    void theChatButtonFallsBackToTheInbox_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("route");
        QTest::newRow("compact, no id") << QSize(420, 860) << QString() << Routes::chatView;
        QTest::newRow("desktop, no id") << QSize(1280, 800) << QString() << Routes::chatView;
        QTest::newRow("desktop, id") << QSize(1280, 800) << QStringLiteral("r-1") << Routes::chatThreadView;
    }

    void theChatButtonFallsBackToTheInbox()
    {
        // The fetched types must match those declared with addColumn, or QTest stops the test.
        QFETCH(QSize, size);
        QFETCH(QString, id);
        QFETCH(QString, route);
        PortalRig rig(size);
        rig.flow->currentReservation = tuesdayAtThree(id);
        rig.stubChatThread();
        rig.window->show();
        rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::intakeSentView));
        auto *page = qobject_cast<IntakeSentView *>(rig.navigation->currentPage());
        // The cast gives null when another page is showing; QVERIFY then leaves the test before
        // the pointer is used.
        QVERIFY(page);
        // findChild sees just the widgets that exist at that moment, so the page is refreshed and
        // the waiting events are run before the button is looked up.
        page->host()->refresh();
        QCoreApplication::processEvents();
        auto *chat = page->findChild<AppButton *>(QStringLiteral("intake-sent-chat"));
        QVERIFY(chat && chat->isVisibleTo(page));
        // No professional was set on the flow, so the button uses the fallback word. The label may
        // arrive a little late, which is why it is polled and not compared once.
        QTRY_COMPARE(chat->params().label, QStringLiteral("Ir al chat con Terapeuta"));
        QVERIFY(chat->tap());
        // The tap starts a navigation that can finish after tap() returns, so the route is polled
        // until it matches.
        QTRY_COMPARE(rig.navigation->currentRoute(), route);
    }

    // Follows one addToCalendar from the booking to the bytes on disk, then looks at the name
    // suggested to the patient, which is a different name from that of the file in the folder.
    void theCalendarFile()
    {
        PortalRig rig;
        rig.window->show();
        // Declared before the view model, so it is destroyed after it; the folder and the file in
        // it go away with this object.
        QTemporaryDir folder;
        setLucia(*rig.flow);
        // Used as it stands, "../r-1" would put a path separator in the file name. The name
        // expected below, turno-r-1.ics, keeps the "r-1" and drops the dots and the slash.
        rig.flow->currentReservation = tuesdayAtThree(QStringLiteral("../r-1"));
        rig.flow->modality = QStringLiteral("Online, si se puede");
        IntakeSentViewModel vm;
        vm.setCalendarFolder(folder.path());
        // The checks that follow read the result at once, so the call has to be run to its end
        // here.
        runSync(vm.addToCalendar());
        // Must hold before first() is called, which needs a list that is not empty.
        QCOMPARE(rig.launcher->opened.size(), 1);
        const QString path = rig.launcher->opened.first().toLocalFile();
        // The server's id cannot lead the file out of the folder.
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(folder.path()).absolutePath());
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("turno-r-1.ics"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString ics = QString::fromUtf8(file.readAll());
        // The file carries UTC times, marked by the final Z, whichever clock the page shows.
        // Matching the \r\n as well proves that the value ends there and that the line is closed
        // as the iCalendar format asks.
        QVERIFY(ics.contains(QStringLiteral("DTSTART:20261215T180000Z\r\n")));
        QVERIFY(ics.contains(QStringLiteral("DTEND:20261215T185000Z\r\n")));
        QVERIFY(ics.contains(QStringLiteral("SUMMARY:Sesión con Lucía Fernández\r\n")));
        // A comma separates values in iCalendar text, so the one in "Online, si se puede" must be
        // written with a backslash before it. The doubled backslash here is one character in the
        // file.
        QVERIFY(ics.contains(QStringLiteral("DESCRIPTION:Modalidad: Online\\, si se puede\r\n")));
        QCOMPARE(rig.snackbar->currentMessage(), QStringLiteral("Turno: ") + vm.dateTimeLabel());
        // The name offered when saving reads as who and when; characters no
        // file system takes are left out.
        QCOMPARE(vm.calendarFileName(), QStringLiteral("Sesión con Lucía Fernández, 15 dic 2026.ics"));
        // This name holds a slash, a colon, quotes and an asterisk. It replaces Lucía after the
        // view model was built, and the suggested name is asked for again.
        models::ProfessionalDto::Fields odd;
        odd.name = QStringLiteral("../Ana: \"la\" */");
        rig.flow->professional = models::ProfessionalDto(odd);
        // After C++ and the regular expression have each undone their escapes, the class matches a
        // single backslash or one of / : * ? " < > and |. The check after it makes sure the
        // cleaning leaves the date and the extension in place.
        QVERIFY(!vm.calendarFileName().contains(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]"))));
        QVERIFY(vm.calendarFileName().endsWith(QStringLiteral(" 15 dic 2026.ics")));
    }

    // Where no program opens calendar files, the file is offered to be saved
    // where the patient chooses; without a reservation there is nothing to add.
    void withoutACalendarProgramTheFileIsSaved_data()
    {
        // The three rows cover the dialog answered, the dialog cancelled and no booking at all. A
        // cancelled dialog is the patient's own choice, so it expects no message, while the
        // missing booking is a failure and is told.
        QTest::addColumn<bool>("withReservation");
        QTest::addColumn<bool>("chooses");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("saved where chosen") << true << true << "Guardamos mi-turno.ics"
                                            << "Abrilo con tu calendario para agregar el turno.";
        QTest::newRow("the save dialog cancelled") << true << false << "" << "";
        QTest::newRow("no reservation") << false << false << "" << "No se pudo agregar el turno a tu calendario.";
    }

    void withoutACalendarProgramTheFileIsSaved()
    {
        QFETCH(bool, withReservation);
        QFETCH(bool, chooses);
        QFETCH(QString, title);
        QFETCH(QString, message);
        PortalRig rig;
        rig.window->show();
        QTemporaryDir folder;
        QTemporaryDir chosen;
        if (withReservation)
            rig.flow->currentReservation = tuesdayAtThree(QStringLiteral("r-1"));
        // The fake launcher now reports that nothing opened. It still records the attempt, which
        // is why one opened address is expected below when there is a reservation.
        rig.launcher->answer = false;
        // Leaving nextSavePath unset is how the fake dialog stands for a patient who cancels.
        if (chooses)
            rig.files->nextSavePath = chosen.filePath(QStringLiteral("mi-turno.ics"));
        IntakeSentViewModel vm;
        vm.setCalendarFolder(folder.path());
        runSync(vm.addToCalendar());
        // With a reservation the launcher is tried once and the dialog is shown once; without one,
        // neither is reached.
        QCOMPARE(rig.launcher->opened.size(), withReservation ? 1 : 0);
        QCOMPARE(rig.files->saveCalls, withReservation ? 1 : 0);
        if (withReservation) {
            // The dialog is offered the readable name, although the patient may save under
            // another, here mi-turno.ics.
            QCOMPARE(rig.files->lastSuggestedName, vm.calendarFileName());
            QCOMPARE(rig.files->lastExtensions, QStringList({QStringLiteral("ics")}));
        }
        QCOMPARE(rig.snackbar->currentMessage(), message);
        QCOMPARE(QFileInfo::exists(chosen.filePath(QStringLiteral("mi-turno.ics"))), chooses);
        if (chooses) {
            QFile saved(chosen.filePath(QStringLiteral("mi-turno.ics")));
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QVERIFY(saved.readAll().contains("DTSTART:20261215T180000Z\r\n"));
            // After saving, the view model points to the copy the patient chose and not to the one
            // in its own folder. QFile::fileName() returns the whole path it was given, so full
            // paths are compared.
            QCOMPARE(vm.lastCalendarFile(), saved.fileName());
        }
    }

    // Covers which bar the page wears for a signed-in patient and for nobody, and where each tab
    // leads. The tabs are chosen on a view model that belongs to no view, so they act through the
    // navigation alone.
    void thePatientsTopBarAndItsTabs()
    {
        PortalRig rig;
        rig.signIn(devdemo::patientEmail);
        IntakeSentViewModel vm;
        QVERIFY(vm.showPatientNav());
        {
            // The block ends this first view before the tabs and the logout; the bar for the other
            // role is then looked for in a view built afresh.
            IntakeSentView view(new IntakeSentViewModel);
            view.resize(1280, 800);
            view.show();
            // The layout can settle after show(), so the desktop form is awaited before its bar is
            // looked up.
            QTRY_VERIFY(view.host()->showsDesktop());
            QVERIFY(view.findChild<ClientTopNav *>());
            QVERIFY(!view.findChild<PatientDesktopBrandBar *>());
        }
        rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::intakeSentView));
        vm.selectTab(ClientTab::sessions);
        // A stack of one entry shows that the tab replaced the sent page, so going back cannot
        // return to it.
        QCOMPARE(rig.navigation->pageStack(), QStringList({QString::fromLatin1(Routes::clientSessionsView)}));
        // Home and profile both lead to the home route. The sent page is put back before each one,
        // otherwise the second could pass on the stack left by the first.
        for (const ClientTab tab : {ClientTab::home, ClientTab::profile}) {
            rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::intakeSentView));
            vm.selectTab(tab);
            QCOMPARE(rig.navigation->pageStack(), QStringList({QString::fromLatin1(Routes::clientHomeView)}));
        }
        rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::intakeSentView));
        vm.selectTab(ClientTab::chat);
        QTRY_COMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::chatView));

        // Without the patient role, the brand bar.
        runSync(rig.auth->logout());
        // The same view model said yes before the logout, so the answer follows the current
        // session.
        QVERIFY(!vm.showPatientNav());
        IntakeSentView view(new IntakeSentViewModel);
        view.resize(1280, 800);
        view.show();
        QTRY_VERIFY(view.host()->showsDesktop());
        QVERIFY(view.findChild<PatientDesktopBrandBar *>());
        QVERIFY(!view.findChild<ClientTopNav *>());
    }

    // Right after the sent page the home loads the patient's portal, which
    // names the patient as the account does; the top bar built before that
    // load names them as they typed it in the intake. Both must say the same.
    void afterTheSentPageTheTopBarNamesThePatientAsTheGreetingDoes()
    {
        PortalRig rig;
        rig.signIn(devdemo::patientEmail);
        // What the patient typed in the intake's name fields.
        rig.flow->patientName = QStringLiteral("Cami");
        rig.flow->patientSurname = QStringLiteral("Ríos");
        rig.window->show();
        rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::intakeSentView));
        // The walk finds and clicks widgets in the rig's window by key, and why() tells in a
        // failure message what went wrong.
        testing_support::PersonWalk walk(rig.window.get());
        QVERIFY2(walk.waitFor(QStringLiteral("client-account-name")), qPrintable(walk.why()));
        QCOMPARE(walk.find<TextLine>(QStringLiteral("client-account-name"))->text(), QStringLiteral("Cami"));

        QVERIFY2(walk.click(QStringLiteral("client-tab-home")), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return rig.navigation->currentRoute() == QLatin1String(Routes::clientHomeView); }));
        // The greeting can appear with the typed name first, so waiting for the widget alone could
        // read it too early. The wait ends once the text is no longer "Hola, Cami".
        QVERIFY2(walk.waitFor([&] {
                     auto *greeting = walk.find<TextLine>(QStringLiteral("client-home-shell"));
                     return greeting && greeting->text() != QStringLiteral("Hola, Cami");
                 }, QStringLiteral("the greeting with the account's name")),
                 qPrintable(walk.why()));
        const QString greeting = walk.find<TextLine>(QStringLiteral("client-home-shell"))->text();
        QVERIFY2(greeting.startsWith(QStringLiteral("Hola, ")), qPrintable(greeting));
        // "Hola, " is six characters long, so what is left is the name alone.
        const QString greeted = greeting.mid(6);
        // Loading the portal also replaced the name held by the flow, which is the source the two
        // texts have to share.
        QCOMPARE(greeted, rig.flow->patientFirstName());
        QVERIFY2(walk.waitFor([&] {
                     return walk.find<TextLine>(QStringLiteral("client-account-name"))->text() == greeted;
                 }, QStringLiteral("the top bar naming ") + greeted),
                 qPrintable(walk.why() + QStringLiteral(": the top bar says ")
                            + walk.find<TextLine>(QStringLiteral("client-account-name"))->text()));
        // Its initials are the account's too.
        auto *nav = walk.find<ClientTopNav>(QStringLiteral("client-top-nav"));
        QVERIFY(nav);
        // The expected initials come from the flow's name and surname as they stand after the
        // load, not from the typed "Cami Ríos".
        QCOMPARE(nav->model()->patientInitials(),
                 ui::initialsOf(rig.flow->patientName + QLatin1Char(' ') + rig.flow->patientSurname));
    }
};

// Provides main() with the application object that widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in a .cpp.
QTEST_MAIN(TestIntakeSent)
#include "test_intake_sent.moc"
